/*
 * Checks four stereo output steps that work in place: a one-pole filter on one side, mid/side
 * width, gain and dry/wet mix, each against its formula in double. The filter and width objects
 * hold the last setting themselves, while gain and mix keep it in a float the caller passes in and
 * the call updates. A changed setting is approached linearly over one block: sample i uses from +
 * (i/n)(to − from), so the target itself is first reached in the next block. Blocks must therefore
 * run in sequence on the same state, as each one's start is the previous one's end.
 */
#include "engine/output_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
    // With from == to the coefficient is constant; at 1 the step below makes y equal x[i], so the
    // reference passes its input through.
    const double c = from + double(i) / double(n) * (to - from);
    // y belongs to the caller, so the next call continues from this block's last output.
    y += c * (double(x[i]) - y);
    out[i] = y;
  }
  return out;
}

TEST(PhaseOffsetFilter, FiltersOneSideWithCoefficientOneThird) {
  const size_t n = 64;
  for (float x : {0.5f, -0.5f}) {
    PhaseOffsetFilter f;
    f.Init(x);
    const bool leftFiltered = x > 0;
    EXPECT_NEAR(leftFiltered ? f.mLeftCoef : f.mRightCoef, 1.0 / 3.0, 1e-7);
    EXPECT_EQ(leftFiltered ? f.mRightCoef : f.mLeftCoef, 1.0f);
    double y = 0.0;
    for (uint32_t b = 0; b < 3; ++b) {  // the memory carries over between blocks
      const std::vector<float> in = test::Noise(n, 10 + b);
      std::vector<float> filtered = in, passed = in;
      f.Process(leftFiltered ? filtered.data() : passed.data(),
                leftFiltered ? passed.data() : filtered.data(), x, int32_t(n));
      const std::vector<double> want = OnePole(in, 1.0 / 3.0, 1.0 / 3.0, y);
      for (size_t i = 0; i < n; ++i) ASSERT_NEAR(filtered[i], want[i], 1e-6) << x << " " << b << " " << i;
      // Exact on purpose: y + 1·(x − y) in float can round, so the side with coefficient 1 has to
      // match bit for bit, not just closely.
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
  // Each row starts where the one before ended. Row two moves both sides at once: left 1/3 → 1
  // while right goes 1 → 1/3. Row three repeats the setting, so its coefficients stay constant.
  const Step steps[] = {
      {0.5f, 1.0, k, 1.0, 1.0}, {-0.5f, k, 1.0, 1.0, k}, {-0.5f, 1.0, 1.0, k, k}, {0.0f, 1.0, 1.0, k, 1.0}};
  PhaseOffsetFilter f;
  f.Init(0.0f);
  double yl = 0.0, yr = 0.0;
  // Every buffer gets its own seed, so swapped channels or a reused block would show up as a
  // mismatch.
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
  // The filter has just processed signal, so zero memories here prove that Init clears them.
  f.Init(0.5f);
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
      ms.Init(w);
      std::vector<float> l = inL, r = inR;
      ms.Process(l.data(), r.data(), w, n);
      for (size_t i = 0; i < size_t(n); ++i) {
        // The mid gain is (1 − w)/2 and the side gain (1 + w)/2. At w = −1 they are 1 and 0, at w
        // = 1 they are 0 and 1, so one term vanishes and the results can be compared exactly.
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
    ms.Init(0.0f);
    float prev = 0.0f;
    uint32_t seed = 40;
    for (float w : {-1.0f, 0.6f, 0.6f}) {
      const std::vector<float> inL = test::Noise(size_t(n), seed++);
      const std::vector<float> inR = test::Noise(size_t(n), seed++);
      std::vector<float> l = inL, r = inR;
      ms.Process(l.data(), r.data(), w, n);
      const double gm0 = (1.0 - prev) / 2, gm1 = (1.0 - w) / 2;
      const double gs0 = (1.0 + prev) / 2, gs1 = (1.0 + w) / 2;
      for (size_t i = 0; i < size_t(n); ++i) {
        const double t = double(i) / n;
        const double gm = gm0 + t * (gm1 - gm0), gs = gs0 + t * (gs1 - gs0);
        // Side is right minus left, hence subtracted on the left and added on the right. With both
        // gains at 1/2, left gives (L + R)/2 − (R − L)/2 = L.
        const double mid = double(inL[i]) + inR[i], side = double(inR[i]) - inL[i];
        ASSERT_NEAR(l[i], gm * mid - gs * side, 1e-6) << n << " " << w << " " << i;
        ASSERT_NEAR(r[i], gs * side + gm * mid, 1e-6) << n << " " << w << " " << i;
      }
      prev = w;
    }
    EXPECT_EQ(ms.mWidth, 0.6f);
    EXPECT_NEAR(ms.mMidGain, 0.2, 1e-7);
    EXPECT_NEAR(ms.mSideGain, 0.8, 1e-7);
  }
}

// ---- gain ------------------------------------------------------------------

TEST(ApplyGainRamp, RampsFromTheOldGainThenHoldsTheNewOne) {
  for (int32_t n : kSizes) {
    float gain = 1.0f;
    const float g = std::pow(10.0f, -60.0f / 20.0f);
    std::vector<float> l(size_t(n), 1.0f), r(size_t(n), -2.0f);
    ApplyGainRamp(gain, l.data(), r.data(), g, n);
    for (size_t i = 0; i < size_t(n); ++i) {
      // g is 10^−3 = 0.001, so the ramp falls by 0.999 in total; for n = 64 the last sample is
      // still about 0.0166.
      const double want = 1.0 - double(i) / n * 0.999;
      ASSERT_NEAR(l[i], want, 1e-6) << n << " " << i;
      ASSERT_NEAR(r[i], -2.0 * want, 2e-6) << n << " " << i;
    }
    EXPECT_NEAR(l[size_t(n) - 1], 1.0 - (n - 1.0) / n * 0.999, 1e-6);
    EXPECT_EQ(gain, g);

    const std::vector<float> inL = test::Noise(size_t(n), 50), inR = test::Noise(size_t(n), 51);
    l = inL;
    r = inR;
    // gain already equals g, so there is no ramp and each sample must be the plain float product.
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
    float mix = 1.0f;
    uint32_t seed = 60;
    for (float m : {0.0f, 0.0f, 0.25f, 0.75f, 0.75f}) {
      const std::vector<float> dryL = test::Noise(size_t(n), seed++), dryR = test::Noise(size_t(n), seed++);
      const std::vector<float> wetL = test::Noise(size_t(n), seed++), wetR = test::Noise(size_t(n), seed++);
      std::vector<float> l = wetL, r = wetR;
      // Taken before the call, because MixDryWet overwrites mix with m.
      const double p = mix;
      MixDryWet(mix, l.data(), r.data(), dryL.data(), dryR.data(), m, n);
      for (size_t i = 0; i < size_t(n); ++i) {
        const double t = double(i) / n;
        // Going from 0.25 to 0.75 with n = 64, sample 32 has t = 0.5 and a wet share of 0.5.
        const double weight = p + t * (m - p);  // share of wet at sample i
        ASSERT_NEAR(l[i], wetL[i] * weight + dryL[i] * (1 - weight), 1e-6) << n << " " << m << " " << i;
        ASSERT_NEAR(r[i], wetR[i] * weight + dryR[i] * (1 - weight), 1e-6) << n << " " << m << " " << i;
      }
      // Only the second block qualifies: the first also has m = 0 but fades down from 1.
      if (m == 0.0f && p == 0.0) {  // held at 0: the dry input exactly
        EXPECT_EQ(l, dryL);
        EXPECT_EQ(r, dryR);
      }
      EXPECT_EQ(mix, m);
    }
  }
}

}  // namespace
}  // namespace olvenna
