/*
 * Tests the last steps applied to a stereo block: a one-sided low-pass, mid/side width, gain and
 * dry/wet mix. Each is compared with the same arithmetic in double, and where a setting is held,
 * some results must match exactly. All of them move to a new setting along a linear ramp that
 * starts at the old value and would reach the new one just after its last sample. The filter
 * memories and ramps carry over from call to call, so the tests feed blocks in order and keep the
 * model's state alongside. The final test cuts the signal into irregular calls to show that ramp
 * length does not depend on call size.
 */
#include "engine/output_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "support/reference.h"

namespace olvenna {
namespace {

// Block sizes with and without a remainder after groups of four.
constexpr int32_t kSizes[] = {13, 64};

// ---- phase offset ----------------------------------------------------------

// One-pole low-pass y += c_i·(x − y) in double, c_i = from + (i/n)(to − from).
std::vector<double> OnePole(const std::vector<float>& x, double from, double to, double& y) {
  const size_t n = x.size();
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double c = from + double(i) / double(n) * (to - from);
    // A coefficient of 1 makes y equal to x, which is how an unfiltered side is modelled. With
    // 1/3, a step from 0 to 1 gives 1/3, then 5/9. Since y is a reference, the caller's memory
    // continues into the next block.
    y += c * (double(x[i]) - y);
    out[i] = y;
  }
  return out;
}

TEST(PhaseOffsetFilter, FiltersOneSideWithCoefficientOneThird) {
  const size_t n = 64;
  for (float x : {0.5f, -0.5f}) {
    PhaseOffsetFilter f;
    f.Init(x, int32_t(n));
    // A positive setting filters the left side and a negative one the right; the other side keeps
    // coefficient 1 and must come out bit for bit as it went in.
    const bool leftFiltered = x > 0;
    EXPECT_NEAR(leftFiltered ? f.mLeftCoef.mTo : f.mRightCoef.mTo, 1.0 / 3.0, 1e-7);
    EXPECT_EQ(leftFiltered ? f.mRightCoef.mTo : f.mLeftCoef.mTo, 1.0f);
    double y = 0.0;
    for (uint32_t b = 0; b < 3; ++b) {  // the memory carries over between blocks
      const std::vector<float> in = test::Noise(n, 10 + b);
      std::vector<float> filtered = in, passed = in;
      f.Process(leftFiltered ? filtered.data() : passed.data(), leftFiltered ? passed.data() : filtered.data(), x,
                int32_t(n));
      const std::vector<double> want = OnePole(in, 1.0 / 3.0, 1.0 / 3.0, y);
      for (size_t i = 0; i < n; ++i) ASSERT_NEAR(filtered[i], want[i], 1e-6) << x << " " << b << " " << i;
      EXPECT_EQ(passed, in);
    }
  }
}

// 0 → +0.5 → −0.5 → −0.5: each change moves both coefficients linearly over one block.
TEST(PhaseOffsetFilter, InterpolatesCoefficientsAcrossAChangedBlock) {
  const size_t n = 50;
  const double k = 1.0 / 3.0;
  struct Step {
    float x;
    double leftFrom, leftTo, rightFrom, rightTo;
  };
  // Each row starts from the coefficients where the row before ended, beginning at 1 and 1 for
  // setting 0. The second row moves both sides at once, the third holds, and the last brings the
  // right side back to 1.
  const Step steps[] = {
      {0.5f, 1.0, k, 1.0, 1.0}, {-0.5f, k, 1.0, 1.0, k}, {-0.5f, 1.0, 1.0, k, k}, {0.0f, 1.0, 1.0, k, 1.0}};
  PhaseOffsetFilter f;
  f.Init(0.0f, int32_t(n));
  // These live outside the loop because a change of coefficient must not clear the filter memory.
  double yl = 0.0, yr = 0.0;
  uint32_t seed = 20;
  for (const Step& s : steps) {
    const std::vector<float> inL = test::Noise(n, seed++);
    const std::vector<float> inR = test::Noise(n, seed++);
    std::vector<float> l = inL, r = inR;
    f.Process(l.data(), r.data(), s.x, int32_t(n));
    const std::vector<double> wantL = OnePole(inL, s.leftFrom, s.leftTo, yl);
    const std::vector<double> wantR = OnePole(inR, s.rightFrom, s.rightTo, yr);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_NEAR(l[i], wantL[i], 1e-6) << s.x << " " << i;
      ASSERT_NEAR(r[i], wantR[i], 1e-6) << s.x << " " << i;
    }
    EXPECT_EQ(f.mSetting, s.x);
  }
  // After four blocks of noise the memories hold old signal, so this shows that a new Init clears
  // them.
  f.Init(0.5f, int32_t(n));
  EXPECT_EQ(f.mLeftMemory, 0.0f);
  EXPECT_EQ(f.mRightMemory, 0.0f);
}

// ---- mid/side --------------------------------------------------------------

TEST(MidSideWidth, ExtremesGiveSumAndDifference) {
  for (int32_t n : kSizes) {
    const std::vector<float> inL = test::Noise(size_t(n), 30);
    const std::vector<float> inR = test::Noise(size_t(n), 31);
    for (float w : {-1.0f, 0.0f, 1.0f}) {
      MidSideWidth ms;
      // Starting at the same width that Process is given leaves nothing to ramp, so the gains are
      // constant from the first sample and the extremes can be compared exactly.
      ms.Init(w, n);
      std::vector<float> l = inL, r = inR;
      ms.Process(l.data(), r.data(), w, n);
      for (size_t i = 0; i < size_t(n); ++i) {
        if (w < 0) {  // mono: L + R on both sides, exactly
          ASSERT_EQ(l[i], inL[i] + inR[i]);
          ASSERT_EQ(r[i], inL[i] + inR[i]);
        } else if (w > 0) {  // side only
          ASSERT_EQ(l[i], inL[i] - inR[i]);
          ASSERT_EQ(r[i], inR[i] - inL[i]);
        } else {  // unchanged up to rounding of the sum and difference
          ASSERT_NEAR(l[i], inL[i], 1e-6);
          ASSERT_NEAR(r[i], inR[i], 1e-6);
        }
      }
    }
  }
}

TEST(MidSideWidth, InterpolatesGainsOnAChange) {
  for (int32_t n : kSizes) {
    MidSideWidth ms;
    ms.Init(0.0f, n);
    float prev = 0.0f;
    uint32_t seed = 40;
    for (float w : {-1.0f, 0.6f, 0.6f}) {
      const std::vector<float> inL = test::Noise(size_t(n), seed++);
      const std::vector<float> inR = test::Noise(size_t(n), seed++);
      std::vector<float> l = inL, r = inR;
      ms.Process(l.data(), r.data(), w, n);
      // Width w gives mid gain (1 − w)/2 and side gain (1 + w)/2. For 0.6 these are 0.2 and 0.8:
      // an input of L = 1, R = 0 has mid 1 and side −1, so it leaves as L = 1.0, R = −0.6. In the
      // third block prev equals w, so the same formulas describe held gains.
      const double gm0 = (1.0 - prev) / 2, gm1 = (1.0 - w) / 2;
      const double gs0 = (1.0 + prev) / 2, gs1 = (1.0 + w) / 2;
      for (size_t i = 0; i < size_t(n); ++i) {
        const double t = double(i) / n;
        const double gm = gm0 + t * (gm1 - gm0), gs = gs0 + t * (gs1 - gs0);
        const double mid = double(inL[i]) + inR[i], side = double(inR[i]) - inL[i];
        ASSERT_NEAR(l[i], gm * mid - gs * side, 1e-6) << n << " " << w << " " << i;
        ASSERT_NEAR(r[i], gs * side + gm * mid, 1e-6) << n << " " << w << " " << i;
      }
      prev = w;
    }
    EXPECT_EQ(ms.mWidth, 0.6f);
    EXPECT_NEAR(ms.mMidGain.mTo, 0.2, 1e-7);
    EXPECT_NEAR(ms.mSideGain.mTo, 0.8, 1e-7);
  }
}

// ---- gain ------------------------------------------------------------------

TEST(ApplyGainRamp, RampsFromTheOldGainThenHoldsTheNewOne) {
  for (int32_t n : kSizes) {
    LinearRamp gain;
    gain.Init(1.0f, n);
    const float g = std::pow(10.0f, -60.0f / 20.0f);
    // Constant inputs turn the outputs into the gain curve itself, scaled by −2 on the right. The
    // target is 0.001, hence the span of 0.999 below.
    std::vector<float> l(size_t(n), 1.0f), r(size_t(n), -2.0f);
    ApplyGainRamp(gain, l.data(), r.data(), g, n);
    for (size_t i = 0; i < size_t(n); ++i) {
      const double want = 1.0 - double(i) / n * 0.999;
      ASSERT_NEAR(l[i], want, 1e-6) << n << " " << i;
      ASSERT_NEAR(r[i], -2.0 * want, 2e-6) << n << " " << i;
    }
    EXPECT_NEAR(l[size_t(n) - 1], 1.0 - (n - 1.0) / n * 0.999, 1e-6);
    // The ramp is as long as the block, so by now it has ended and the next sample gets the new
    // gain exactly.
    EXPECT_EQ(gain.At(0), g);

    const std::vector<float> inL = test::Noise(size_t(n), 50), inR = test::Noise(size_t(n), 51);
    l = inL;
    r = inR;
    ApplyGainRamp(gain, l.data(), r.data(), g, n);
    for (size_t i = 0; i < size_t(n); ++i) {
      ASSERT_EQ(l[i], inL[i] * g);
      ASSERT_EQ(r[i], inR[i] * g);
    }
  }
}

// ---- mix -------------------------------------------------------------------

TEST(MixDryWet, CrossfadesToTheNewMixThenHoldsIt) {
  for (int32_t n : kSizes) {
    LinearRamp mix;
    mix.Init(1.0f, n);
    uint32_t seed = 60;
    for (float m : {0.0f, 0.0f, 0.25f, 0.75f, 0.75f}) {
      const std::vector<float> dryL = test::Noise(size_t(n), seed++), dryR = test::Noise(size_t(n), seed++);
      const std::vector<float> wetL = test::Noise(size_t(n), seed++), wetR = test::Noise(size_t(n), seed++);
      std::vector<float> l = wetL, r = wetR;
      // Read before the call, because MixDryWet moves the ramp on to m.
      const double p = mix.At(0);
      MixDryWet(mix, l.data(), r.data(), dryL.data(), dryR.data(), m, n);
      for (size_t i = 0; i < size_t(n); ++i) {
        const double t = double(i) / n;
        // Going from 0.25 to 0.75 with n = 64, sample 32 has a weight of 0.5, an equal share of
        // wet and dry.
        const double weight = p + t * (m - p);  // share of wet at sample i
        ASSERT_NEAR(l[i], wetL[i] * weight + dryL[i] * (1 - weight), 1e-6) << n << " " << m << " " << i;
        ASSERT_NEAR(r[i], wetR[i] * weight + dryR[i] * (1 - weight), 1e-6) << n << " " << m << " " << i;
      }
      // Only the second block meets both conditions; the first also asks for 0 but is still fading
      // down from 1.
      if (m == 0.0f && p == 0.0) {  // held at 0: the dry input exactly
        EXPECT_EQ(l, dryL);
        EXPECT_EQ(r, dryR);
      }
      EXPECT_EQ(mix.At(0), m);
    }
  }
}

// ---- any frame count -------------------------------------------------------

// A ramp takes its R samples whatever the calls bring, and a change that
// comes while one runs ramps on from the value reached. The model: the value
// in use at sample k, in double, moving by (target − start)/R per sample
// from each change's start until it gets there.
std::vector<double> RampModel(double initial, const std::vector<std::pair<size_t, double>>& changes, size_t R,
                              size_t length) {
  std::vector<double> v(length);
  double start = initial, target = initial;
  // A count of R or more means that no ramp is running, so the model begins at rest on its initial
  // value.
  size_t since = R, next = 0;
  for (size_t k = 0; k < length; ++k) {
    if (next < changes.size() && changes[next].first == k) {
      // Asking again for the current target must not restart the ramp; the repeated −0.5 in the
      // settings below exercises this.
      if (changes[next].second != target) {
        // The value reached becomes the new start, so there is no jump. With R = 64, a ramp from 1
        // to 0.25 interrupted after 32 samples goes on from 0.625. The start must be computed
        // before target is overwritten.
        start = since >= R ? target : start + double(since) / double(R) * (target - start);
        target = changes[next].second;
        since = 0;
      }
      ++next;
    }
    v[k] = since >= R ? target : start + double(since) / double(R) * (target - start);
    // Counting after use gives the first sample of a ramp the start value itself and makes sample
    // R the first at the target.
    ++since;
  }
  return v;
}

TEST(OutputStage, RampsTakeTheirLengthAtAnyFrameCount) {
  const size_t R = 64, length = 2000;
  // Calls of 1 to 150 frames; a new setting at the start of some of them,
  // some while the ramp before runs.
  std::vector<size_t> calls;
  std::mt19937 rng(7);
  for (size_t at = 0; at < length;) {
    // The last call is cut short so that the calls add up to exactly length samples.
    const size_t n = std::min<size_t>(std::uniform_int_distribution<size_t>(1, 150)(rng), length - at);
    calls.push_back(n);
    at += n;
  }
  std::vector<std::pair<size_t, double>> changes;
  const double settings[] = {0.25, 0.9, -0.5, -0.5, 0.1, 0.7};
  // Changes are recorded only at positions where a call starts, since a setting is passed once per
  // call. The loop below relies on this when it compares positions for equality.
  for (size_t at = 0, c = 0; c < calls.size(); at += calls[c], ++c)
    if (c % 3 == 1) changes.push_back({at, settings[changes.size() % 6]});
  const std::vector<float> a = test::Noise(length, 71), b = test::Noise(length, 72);

  LinearRamp gain, mix;
  MidSideWidth width;
  gain.Init(1.0f, int32_t(R));
  mix.Init(1.0f, int32_t(R));
  width.Init(0.0f, int32_t(R));
  std::vector<float> gl = a, gr = b, ml = a, mr = b, wl = a, wr = b;
  double setting = 1.0, w = 0.0;
  for (size_t at = 0, c = 0, next = 0; c < calls.size(); at += calls[c], ++c) {
    // The width follows the other settings shifted down by 0.1, which keeps it between −0.6 and
    // 0.8. Both assignments belong to the if, so w stays 0 until the first change.
    if (next < changes.size() && changes[next].first == at) setting = changes[next++].second, w = setting - 0.1;
    const int32_t n = int32_t(calls[c]);
    ApplyGainRamp(gain, gl.data() + at, gr.data() + at, float(setting), n);
    // The dry inputs are the wet ones with the sides swapped, so each output blends a and b and a
    // wrong weight shows on either side.
    MixDryWet(mix, ml.data() + at, mr.data() + at, b.data() + at, a.data() + at, float(setting), n);
    width.Process(wl.data() + at, wr.data() + at, float(w), n);
  }
  std::vector<std::pair<size_t, double>> widths = changes;
  for (auto& c : widths) c.second -= 0.1;
  // Gain and mix both start at 1 and receive the same settings at the same samples, so one model
  // serves both; the width starts at 0 and needs its own.
  const auto g = RampModel(1.0, changes, R, length), m = g;
  const auto wm = RampModel(0.0, widths, R, length);
  for (size_t k = 0; k < length; ++k) {
    ASSERT_NEAR(gl[k], a[k] * g[k], 1e-6) << k;
    ASSERT_NEAR(gr[k], b[k] * g[k], 1e-6) << k;
    ASSERT_NEAR(ml[k], a[k] * m[k] + b[k] * (1 - m[k]), 1e-6) << k;
    ASSERT_NEAR(mr[k], b[k] * m[k] + a[k] * (1 - m[k]), 1e-6) << k;
    const double gm = (1 - wm[k]) / 2, gs = (1 + wm[k]) / 2;
    const double mid = double(a[k]) + b[k], side = double(b[k]) - a[k];
    ASSERT_NEAR(wl[k], gm * mid - gs * side, 2e-6) << k;
    ASSERT_NEAR(wr[k], gs * side + gm * mid, 2e-6) << k;
  }
}

}  // namespace
}  // namespace olvenna
