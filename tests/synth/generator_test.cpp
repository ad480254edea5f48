// Impulse-response generator: the envelope against a direct evaluation in
// double, the decay stage against the pass-by-pass definition, trimming, and
// which stages each kind of change reruns. Small rooms and low rates keep
// every generator here to a few hundred samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "synth/fir_ortho.h"
#include "synth/gauss_volume.h"
#include "synth/voom.h"

namespace olvenna {
namespace {

struct Inputs {
  AlignedVector<VoomImage> images;
  float range = 60.0f;
  int sampleRate = 2000;
  float stretch = 1.0f;
  float linearity = 0.0f;
  float attenuation = 0.0f;
  float lowDecayGain = -12.0f;
  float highDecayGain = -120.0f;
};

// ρ = 0.5 and 0.4: radius 31 m, a few hundred samples at 2 kHz.
Inputs SmallRoom() {
  Inputs in;
  in.images = {{3.0f, 0.0f, 50.0f}, {4.0f, 1.0f, 40.0f}};
  return in;
}

FIROrtho<float> Make(const Inputs& in) {
  return FIROrtho<float>(in.images, in.range, in.sampleRate, in.stretch, in.linearity, in.attenuation,
                         in.lowDecayGain, in.highDecayGain);
}

void Update(FIROrtho<float>& g, const Inputs& in) {
  g.Update(in.images, in.range, in.sampleRate, in.stretch, in.linearity, in.attenuation, in.lowDecayGain,
           in.highDecayGain);
}

bool SameBits(const AlignedVector<float>& a, const AlignedVector<float>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; });
}

double DistanceToInteger(double x) { return std::abs(x - std::round(x)); }

// The classic linear congruential sequence from seed 345: the state
// becomes (214013·state + 2531011) mod 2³², each value is bits 16 to 30 of
// the new state.
TEST(Generator, PolarityPatternIsTheFixedLcg) {
  PolarityRandom random(345);
  std::uint64_t state = 345;
  for (int i = 0; i < 100000; ++i) {
    state = (214013 * state + 2531011) % (std::uint64_t{1} << 32);
    ASSERT_EQ(random.Next(), int(state / 65536 % 32768)) << "value " << i;
  }
}

TEST(Generator, SingleRoomIsDirectSoundThenMirrorPairs) {
  // One room of 8 m, no offset, ρ = 0.5; linearity 0, so u = (i + 1)·speed/rate.
  Inputs in;
  in.images = {{8.0f, 0.0f, 50.0f}};
  in.sampleRate = 8000;
  in.attenuation = 0.7f;  // no effect on a single room: the divisor stays 2
  FIROrtho<float> g = Make(in);
  ASSERT_EQ(g.K(), 1);
  const AlignedVector<float>& raw = g.RawEnvelope();
  const double metres = 340.29 / 8000.0;
  auto firstReaching = [&](double squared) {
    int i = 0;
    while (std::ceil(std::pow((i + 1) * metres, 2)) < squared) ++i;
    return i;
  };
  const int mirror = firstReaching(64.0);         // the pair at ±8 m
  const int secondMirror = firstReaching(256.0);  // the pair at ±16 m
  ASSERT_LT(secondMirror, int(raw.size()));
  EXPECT_EQ(raw[0], 0.5f);  // the direct sound, halved
  for (int i = 1; i < mirror; ++i) ASSERT_EQ(raw[size_t(i)], 0.0f) << i;
  EXPECT_FLOAT_EQ(std::abs(raw[size_t(mirror)]), 0.5f);  // 2·ρ / 2
  for (int i = mirror + 1; i < secondMirror; ++i) ASSERT_EQ(raw[size_t(i)], 0.0f) << i;
  EXPECT_FLOAT_EQ(std::abs(raw[size_t(secondMirror)]), 0.25f);  // 2·ρ² / 2
}

struct EnvelopeCase {
  const char* name;
  Inputs in;
};

TEST(Generator, EnvelopeMatchesDirectEvaluation) {
  std::vector<EnvelopeCase> cases;
  cases.push_back({"two rooms, linear time", SmallRoom()});
  cases.push_back({"two rooms, late-heavy time", SmallRoom()});
  cases.back().in.linearity = 0.6f;
  cases.back().in.attenuation = 0.4f;
  cases.back().in.stretch = 1.3f;
  cases.push_back({"two rooms, early-heavy time", SmallRoom()});
  cases.back().in.linearity = -0.8f;
  cases.back().in.attenuation = -0.9f;
  cases.back().in.stretch = 2.0f;
  cases.push_back({"three rooms", SmallRoom()});
  cases.back().in.images.push_back({5.0f, 2.0f, 30.0f});
  cases.back().in.attenuation = 1.0f;
  cases.back().in.sampleRate = 3000;
  // Long enough for two threads to share the samples.
  cases.push_back({"two rooms, late-heavy time, long envelope", SmallRoom()});
  cases.back().in.linearity = 0.6f;
  cases.back().in.stretch = 2.0f;
  cases.back().in.sampleRate = 384000;

  for (const EnvelopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Inputs& in = c.in;
    FIROrtho<float> g = Make(in);
    const int k = int(in.images.size());
    const int r = g.R();
    EXPECT_EQ(r, 31);

    const double speed = 340.29 / in.stretch;
    const double exactN = r / speed * in.sampleRate;
    if (DistanceToInteger(exactN) > 1e-3) {
      EXPECT_EQ(g.N(), int(std::ceil(exactN)));
    }
    const int n = g.N();
    const AlignedVector<float>& raw = g.RawEnvelope();
    ASSERT_EQ(int(raw.size()), n);

    // u_i: the travelled distance of sample i, on a time axis warped by p.
    const double p = std::exp(in.linearity / k);
    const double metres = speed / in.sampleRate;
    const double np = std::pow(double(n), p);
    const double exponent = (k - 1) * 0.5 * std::exp(double(in.attenuation));
    const AlignedVector<float>& volume = g.Room().Volume();
    PolarityRandom random(345);
    int checked = 0;
    bool previousClear = true;
    double previousCount = 0.0;
    for (int i = 0; i < n; ++i) {
      const double u = (n - std::pow(np - std::pow(i + 1.0, p), 1.0 / p)) * metres;
      // A float evaluation may round u² across a whole number: skip those.
      const bool clear = DistanceToInteger(u * u) > 1e-3;
      const int s = std::min(int(std::ceil(u * u)), r * r);
      const double count = volume[size_t(s)];
      const double sign = random.Next() % 2 == 0 ? -1.0 : 1.0;
      const double expected = sign * (count - previousCount) / (std::pow(u, exponent) + 1.0);
      if (clear && previousClear) {
        ASSERT_NEAR(raw[size_t(i)], expected, 1e-6 * count + 1e-5 * std::abs(expected)) << "sample " << i;
        ++checked;
      }
      previousClear = clear;
      previousCount = count;
    }
    EXPECT_GT(checked, n * 9 / 10);
  }
}

// The decay filter by its definition: pass i filters everything from index i
// on by a + b·z⁻¹ and then freezes index i. Samples below n only see passes
// below n, so n passes over n values give them exactly.
std::vector<double> DecayByPasses(const AlignedVector<float>& x, double a, double b) {
  std::vector<double> v(x.begin(), x.end());
  for (size_t i = 0; i < v.size(); ++i) {
    for (size_t j = v.size() - 1; j > i; --j) v[j] = a * v[j] + b * v[j - 1];
    v[i] *= a;
  }
  return v;
}

TEST(Generator, DecayStageAppliesTheTwoTapRates) {
  struct Rates {
    float low, high;
  };
  for (const Rates rates :
       {Rates{-12.0f, -120.0f}, Rates{-300.0f, -30.0f}, Rates{-40.0f, -40.0f}, Rates{0.0f, 0.0f}}) {
    SCOPED_TRACE(rates.low);
    Inputs in = SmallRoom();
    in.lowDecayGain = rates.low;
    in.highDecayGain = rates.high;
    // Asked to keep the decayed envelope: built with no room, then updated.
    Inputs empty = in;
    empty.images.clear();
    FIROrtho<float> g = Make(empty);
    g.KeepDecayedEnvelope(true);
    Update(g, in);

    // Gains wL at DC and wH at Nyquist: c0 + c1 = wL, c0 − c1 = wH.
    const double wL = std::pow(10.0, rates.low / in.sampleRate / 20.0);
    const double wH = std::pow(10.0, rates.high / in.sampleRate / 20.0);
    ASSERT_EQ(g.DecayTaps().size(), 2u);
    EXPECT_NEAR(g.DecayTaps()[0], (wL + wH) / 2, 1e-6);
    EXPECT_NEAR(g.DecayTaps()[1], (wL - wH) / 2, 1e-6);

    const AlignedVector<float>& raw = g.RawEnvelope();
    const AlignedVector<float>& decayed = g.DecayedEnvelope();
    ASSERT_EQ(decayed.size(), raw.size());
    const std::vector<double> expected = DecayByPasses(raw, (wL + wH) / 2, (wL - wH) / 2);
    double peak = 0.0;
    for (float x : raw) peak = std::max(peak, double(std::abs(x)));
    for (size_t i = 0; i < raw.size(); ++i) ASSERT_NEAR(decayed[i], expected[i], 1e-5 * peak) << i;

    // The output is the first N decayed samples, normalised and trimmed.
    AlignedVector<float> head(decayed.begin(), decayed.begin() + std::ptrdiff_t(raw.size()));
    const int leading = NormalizeAndTrimSignal(head);
    EXPECT_TRUE(SameBits(g.Output(), head));
    EXPECT_EQ(g.LeadingTrim(), leading);
  }
}

TEST(Generator, NormalizeAndTrimCases) {
  struct Case {
    const char* name;
    std::vector<float> in;
    std::vector<float> out;
    int leading;
  };
  const std::vector<Case> cases = {
      {"nothing audible", {1e-7f, -5e-7f, 0.0f}, {1.0f}, 0},
      {"empty", {}, {1.0f}, 0},
      {"leading and trailing silence, negative start", {0.0f, 0.0f, -0.5f, 0.25f, 0.0f, 1e-7f}, {0.5f, -0.25f}, 2},
      {"threshold is exclusive", {1e-6f, 0.5f, 2e-6f}, {0.5f, 2e-6f}, 1},
      {"peak above one is scaled", {0.5f, -4.0f, 2.0f, 0.0f}, {0.125f, -1.0f, 0.5f}, 0},
      {"negative peak and start", {-2.0f, 1.0f}, {1.0f, -0.5f}, 0},
      {"scaling happens before the threshold", {2e-6f, 0.0f, 8.0f}, {1.0f}, 2},
      {"a peak of exactly one stays", {0.0f, 1.0f, -1.0f}, {1.0f, -1.0f}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlignedVector<float> x(c.in.begin(), c.in.end());
    EXPECT_EQ(NormalizeAndTrimSignal(x), c.leading);
    EXPECT_EQ(std::vector<float>(x.begin(), x.end()), c.out);
  }
}

TEST(Generator, InaudibleResultBecomesAUnitImpulse) {
  Inputs in = SmallRoom();
  in.lowDecayGain = in.highDecayGain = -1e7f;  // gone within the first sample
  FIROrtho<float> g = Make(in);
  EXPECT_EQ(std::vector<float>(g.Output().begin(), g.Output().end()), std::vector<float>{1.0f});
  EXPECT_EQ(g.LeadingTrim(), 0);
}

TEST(Generator, ChangesRerunExactlyTheirStages) {
  struct Change {
    const char* name;
    std::function<void(Inputs&)> apply;
    GeneratorStages stages;
  };
  const GeneratorStages none{false, false, false, false};
  const GeneratorStages decay{false, false, true, true};
  const GeneratorStages shape{false, true, true, true};
  const GeneratorStages all{true, true, true, true};
  const std::vector<Change> changes = {
      {"nothing", [](Inputs&) {}, none},
      {"low decay", [](Inputs& in) { in.lowDecayGain = -30.0f; }, decay},
      {"high decay", [](Inputs& in) { in.highDecayGain = -700.0f; }, decay},
      {"both decays", [](Inputs& in) { in.lowDecayGain = in.highDecayGain = -50.0f; }, decay},
      {"sample rate", [](Inputs& in) { in.sampleRate = 2205; }, shape},
      {"stretch", [](Inputs& in) { in.stretch = 1.5f; }, shape},
      {"linearity", [](Inputs& in) { in.linearity = 0.3f; }, shape},
      {"attenuation", [](Inputs& in) { in.attenuation = -0.5f; }, shape},
      {"room gain", [](Inputs& in) { in.images[1].gain = 45.0f; }, all},
      {"room size", [](Inputs& in) { in.images[0].size = 4.0f; }, all},
      {"room depth", [](Inputs& in) { in.images[1].depth = 2.0f; }, all},
      {"range", [](Inputs& in) { in.range = 50.0f; }, all},
      {"room added",
       [](Inputs& in) {
         in.images.push_back({5.0f, 1.0f, 30.0f});
       },
       all},
      {"room removed", [](Inputs& in) { in.images.pop_back(); }, all},
  };
  auto expectStages = [](const GeneratorStages& got, const GeneratorStages& want) {
    EXPECT_EQ(got.roomTable, want.roomTable);
    EXPECT_EQ(got.envelope, want.envelope);
    EXPECT_EQ(got.decay, want.decay);
    EXPECT_EQ(got.trim, want.trim);
  };

  const Inputs base = SmallRoom();
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    FIROrtho<float> cached = Make(base);
    expectStages(cached.LastRun(), all);
    Inputs changed = base;
    change.apply(changed);
    Update(cached, changed);
    expectStages(cached.LastRun(), change.stages);
    // Whatever was reused, the result is that of a generator built afresh.
    const FIROrtho<float> fresh = Make(changed);
    EXPECT_TRUE(SameBits(cached.Output(), fresh.Output()));
    EXPECT_TRUE(SameBits(cached.RawEnvelope(), fresh.RawEnvelope()));
    EXPECT_EQ(cached.LeadingTrim(), fresh.LeadingTrim());
    Update(cached, changed);
    expectStages(cached.LastRun(), none);
    EXPECT_TRUE(SameBits(cached.Output(), fresh.Output()));
  }
}

TEST(Generator, GrowingGainsSkipTheDecayButNotTheRawStart) {
  Inputs in = SmallRoom();
  in.images[0].depth = 1.0f;  // no source at the listener: leading silence
  in.lowDecayGain = 3.0f;
  in.highDecayGain = 6.0f;
  FIROrtho<float> g = Make(in);
  AlignedVector<float> expected = g.RawEnvelope();
  const int leading = NormalizeAndTrimSignal(expected);
  ASSERT_GT(leading, 0);
  EXPECT_TRUE(SameBits(g.Output(), expected));
  EXPECT_EQ(g.LeadingTrim(), leading);
  in.lowDecayGain = 4.0f;  // a second pass must not trim the trimmed output again
  Update(g, in);
  EXPECT_TRUE(g.LastRun().decay);
  EXPECT_TRUE(SameBits(g.Output(), expected));
  EXPECT_EQ(g.LeadingTrim(), leading);
}

TEST(Generator, NoRoomGivesAUnitImpulseAndNoCache) {
  Inputs in = SmallRoom();
  FIROrtho<float> g = Make(in);
  Inputs empty = in;
  empty.images.clear();
  Update(g, empty);
  EXPECT_EQ(std::vector<float>(g.Output().begin(), g.Output().end()), std::vector<float>{1.0f});
  Update(g, in);
  EXPECT_TRUE(g.LastRun().roomTable);
  EXPECT_TRUE(SameBits(g.Output(), Make(in).Output()));
}

}  // namespace
}  // namespace olvenna
