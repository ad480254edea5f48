#include "synth/decay_filter.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/reference.h"

namespace olvenna {


namespace {

AlignedVector<float> ToAligned(const std::vector<float>& v) { return AlignedVector<float>(v.begin(), v.end()); }

size_t PowerOfTwoAtLeast(size_t n) {
  size_t t = 1;
  while (t < n) t *= 2;
  return t;
}

// The decay filter as defined: `passes` passes over `size` values, input
// zero-extended, in double. Returns all `size` values.
std::vector<double> RunPasses(const std::vector<float>& x, double a, double b, size_t passes, size_t size) {
  std::vector<double> v(size, 0.0);
  std::copy(x.begin(), x.end(), v.begin());
  for (size_t i = 0; i < passes; ++i) {
    for (size_t j = std::min(i + passes, size - 1); j > i; --j) v[j] = a * v[j] + b * v[j - 1];
    v[i] = a * v[i];
  }
  return v;
}

// The definition proper: T passes over 2T values, first 2n kept.
std::vector<double> DecayByDefinition(const std::vector<float>& x, double a, double b) {
  const size_t t = PowerOfTwoAtLeast(x.size());
  std::vector<double> v = RunPasses(x, a, b, t, 2 * t);
  v.resize(2 * x.size());
  return v;
}

// Largest |value| of the definition run on |x| with |a|, |b|: the size of
// the terms every output is summed from, which sets the rounding scale.
double TermScale(const std::vector<float>& x, double a, double b) {
  std::vector<float> ax(x.size());
  for (size_t i = 0; i < x.size(); ++i) ax[i] = std::fabs(x[i]);
  const std::vector<double> m = DecayByDefinition(ax, std::fabs(a), std::fabs(b));
  return *std::max_element(m.begin(), m.end());
}

// One output of the definition without running it: the tail still to be
// emitted after k passes is exactly that of (a + b·z⁻¹)^k · X, so
//   y[k] = a · Σ_j C(k, j) a^j b^(k−j) x[j]           for k < T,
//   y[k] = Σ_j C(T, k−j) a^(T−k+j) b^(k−j) x[j]        for k ≥ T.
// Weights go through logarithms so that long inputs neither overflow nor
// underflow. Checked against DecayByDefinition below.
class DecayClosedForm {
 public:
  DecayClosedForm(const std::vector<float>& x, double a, double b)
      : mX(x), mT(PowerOfTwoAtLeast(x.size())), mA(a), mB(b) {
    mLogFactorial.assign(mT + 1, 0.0);
    for (size_t i = 1; i <= mT; ++i) mLogFactorial[i] = mLogFactorial[i - 1] + std::log(double(i));
  }

  double At(size_t k) const {
    const size_t power = k < mT ? k : mT;  // passes the tail has been through
    double sum = 0.0;
    const size_t jLow = k > power ? k - power : 0;
    const size_t jHigh = std::min(k, mX.size() - 1);
    for (size_t j = jLow; j <= jHigh; ++j) {
      const size_t bExp = k - j;
      const size_t aExp = power - bExp;
      sum += Weight(power, aExp, bExp) * double(mX[j]);
    }
    return k < mT ? mA * sum : sum;
  }

 private:
  // C(aExp + bExp, bExp) · a^aExp · b^bExp.
  double Weight(size_t power, size_t aExp, size_t bExp) const {
    double logW = mLogFactorial[power] - mLogFactorial[aExp] - mLogFactorial[bExp];
    double sign = 1.0;
    if (aExp > 0) {
      if (mA == 0.0) return 0.0;
      logW += double(aExp) * std::log(std::fabs(mA));
      if (mA < 0.0 && (aExp & 1)) sign = -sign;
    }
    if (bExp > 0) {
      if (mB == 0.0) return 0.0;
      logW += double(bExp) * std::log(std::fabs(mB));
      if (mB < 0.0 && (bExp & 1)) sign = -sign;
    }
    return sign * std::exp(logW);
  }

  std::vector<float> mX;
  size_t mT;
  double mA, mB;
  std::vector<double> mLogFactorial;
};

// Per-sample amplitude factor of a decay rate in dB/s at 48 kHz.
float PerSampleFactor(float dbPerSecond) { return std::pow(10.0f, (dbPerSecond / 48000.0f) / 20.0f); }

struct Taps {
  std::string name;
  float a, b;
};

// Taps as the generator derives them: DC gain wL, Nyquist gain wH.
Taps FromRates(const std::string& name, float lowDbPerSecond, float highDbPerSecond) {
  const float wL = PerSampleFactor(lowDbPerSecond);
  const float wH = PerSampleFactor(highDbPerSecond);
  const float a = (wH + wL) * 0.5f;
  return {name, a, wL - a};
}

std::vector<Taps> TapTable() {
  return {
      {"identity", 1.0f, 0.0f},
      {"plain gain", 0.95f, 0.0f},
      {"smoothing", 0.9f, 0.05f},
      {"half-band", 0.5f, 0.5f},
      {"negative b", 0.6f, -0.3f},
      FromRates("low -12 high -120 dB/s", -12.0f, -120.0f),
      FromRates("low -120 high -12 dB/s", -120.0f, -12.0f),
      FromRates("low 0 high -720 dB/s", 0.0f, -720.0f),
  };
}

TEST(DecayFilter, MatchesDefinitionForAllLengthsAndTaps) {
  for (size_t n : {1u, 2u, 5u, 31u, 32u, 33u, 64u, 100u, 1000u}) {
    const std::vector<float> x = test::Noise(n, 17u + uint32_t(n));
    const AlignedVector<float> xa = ToAligned(x);
    for (const Taps& taps : TapTable()) {
      SCOPED_TRACE("n=" + std::to_string(n) + " " + taps.name);
      AlignedVector<float> y = {7.0f, 7.0f, 7.0f};  // stale contents must go
      ApplyDecay(xa, taps.a, taps.b, y);
      ASSERT_EQ(y.size(), 2 * n);
      EXPECT_TRUE(std::equal(xa.begin(), xa.end(), x.begin()));

      const std::vector<double> ref = DecayByDefinition(x, taps.a, taps.b);
      const double tol = 3e-6 * TermScale(x, taps.a, taps.b);
      for (size_t k = 0; k < 2 * n; ++k) ASSERT_NEAR(y[k], ref[k], tol) << "k=" << k;
    }
  }
}

TEST(DecayFilter, ClosedFormReferenceAgreesWithDefinition) {
  // The large-input test relies on this reference.
  for (size_t n : {1u, 3u, 8u, 37u}) {
    const std::vector<float> x = test::Noise(n, 5u + uint32_t(n));
    for (const Taps& taps : TapTable()) {
      SCOPED_TRACE("n=" + std::to_string(n) + " " + taps.name);
      const std::vector<double> ref = DecayByDefinition(x, taps.a, taps.b);
      const DecayClosedForm closed(x, taps.a, taps.b);
      for (size_t k = 0; k < 2 * n; ++k) ASSERT_NEAR(closed.At(k), ref[k], 1e-12) << "k=" << k;
    }
  }
}

TEST(DecayFilter, PaddingToPowerOfTwoChangesOnlyTheSecondHalf) {
  // n = 5 runs 8 passes. The first 5 outputs are frozen by then and equal a
  // 5-pass run; the last 5 have had 3 more passes and must differ from it.
  const std::vector<float> x = {0.8f, -0.4f, 0.6f, 0.3f, -0.9f};
  const float a = 0.6f, b = 0.3f;
  AlignedVector<float> y;
  ApplyDecay(ToAligned(x), a, b, y);
  ASSERT_EQ(y.size(), 10u);
  const std::vector<double> fivePasses = RunPasses(x, a, b, 5, 10);
  for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(y[k], fivePasses[k], 1e-6) << "k=" << k;
  for (size_t k = 5; k < 10; ++k)
    EXPECT_GT(std::fabs(y[k] - fivePasses[k]), 0.05 * std::fabs(fivePasses[k])) << "k=" << k;
}

TEST(DecayFilter, ClosedFormsForSpecialTaps) {
  // b = 0: every pass is a plain gain, y[k] = a^(k+1)·x[k], nothing spills.
  for (float a : {1.0f, 0.97f}) {
    const std::vector<float> x = test::Noise(100, 3);
    AlignedVector<float> y;
    ApplyDecay(ToAligned(x), a, 0.0f, y);
    ASSERT_EQ(y.size(), 200u);
    for (size_t k = 0; k < 100; ++k)
      EXPECT_NEAR(y[k], std::pow(double(a), double(k + 1)) * x[k], 1e-6) << "a=" << a << " k=" << k;
    for (size_t k = 100; k < 200; ++k) EXPECT_NEAR(y[k], 0.0, 1e-6) << "a=" << a << " k=" << k;
  }

  const double a = 0.7, b = 0.2;
  AlignedVector<float> y1;
  ApplyDecay(AlignedVector<float>{0.5f}, float(a), float(b), y1);
  ASSERT_EQ(y1.size(), 2u);
  EXPECT_NEAR(y1[0], a * 0.5, 1e-7);
  EXPECT_NEAR(y1[1], b * 0.5, 1e-7);

  const double x0 = 0.5, x1 = -0.25;
  AlignedVector<float> y2;
  ApplyDecay(AlignedVector<float>{float(x0), float(x1)}, float(a), float(b), y2);
  ASSERT_EQ(y2.size(), 4u);
  EXPECT_NEAR(y2[0], a * x0, 1e-7);
  EXPECT_NEAR(y2[1], a * b * x0 + a * a * x1, 1e-7);
  EXPECT_NEAR(y2[2], b * b * x0 + 2 * a * b * x1, 1e-7);
  EXPECT_NEAR(y2[3], b * b * x1, 1e-7);
}

TEST(DecayFilter, LongInputMatchesDefinitionOnSampledOutputs) {
  // T = 131072: twelve levels of transforms. The definition is far too slow
  // here, so outputs across the whole range, around every place where the
  // recursion splits at the top, are checked against the closed form.
  // With a DC gain of exactly 1 the filter powers of the top levels barely
  // decay, so any rounding in their bins is raised to the 65536th power; the
  // tolerance is tight enough to see that.
  const size_t n = 70000;
  const std::vector<float> x = test::Noise(n, 99);
  const AlignedVector<float> xa = ToAligned(x);
  std::vector<size_t> picks = {0,     1,     31,    32,    33,    1000,  32767,  32768,  32769, 65535,
                               65536, 65537, 69999, 70000, 98303, 98304, 131071, 131072, 139999};
  for (size_t k = 3; k < 2 * n; k += 9973) picks.push_back(k);

  for (const Taps& taps :
       {FromRates("low -12 high -120 dB/s", -12.0f, -120.0f), FromRates("low 0 high -720 dB/s", 0.0f, -720.0f)}) {
    SCOPED_TRACE(taps.name);
    AlignedVector<float> y;
    ApplyDecay(xa, taps.a, taps.b, y);
    ASSERT_EQ(y.size(), 2 * n);
    const DecayClosedForm closed(x, taps.a, taps.b);
    double peak = 0.0;
    std::vector<double> ref;
    for (size_t k : picks) {
      ref.push_back(closed.At(k));
      peak = std::max(peak, std::fabs(ref.back()));
    }
    for (size_t i = 0; i < picks.size(); ++i) EXPECT_NEAR(y[picks[i]], ref[i], 2e-6 * peak) << "k=" << picks[i];
  }
}

constexpr SimdPath kSse = SimdPath::kSse;
constexpr SimdPath kAvx2 = SimdPath::kAvx2;

std::string Describe(const DecayPaths& p) {
  return "direct<=" + std::to_string(p.directMaxLength) +
         (p.threads > 1 ? " threads=" + std::to_string(p.threads) : std::string()) +
         (p.simd == kAvx2 ? " avx2" : " sse");
}

TEST(DecayFilter, EveryPathMatchesDefinition) {
  // Direct blocks from the plain passes (below 8) through the fused 4- and
  // 8-wide sweeps up to a whole 1024-sample input, and recursions that reach
  // down to blocks of 1, 8 and 128 samples.
  const std::vector<DecayPaths> paths = {{1, 1, kAvx2},   {8, 1, kSse},    {8, 1, kAvx2},   {128, 1, kSse},
                                         {128, 1, kAvx2}, {1024, 1, kSse}, {1024, 1, kAvx2}};
  const std::vector<Taps> taps = {TapTable()[3], TapTable()[4], FromRates("low -12 high -120 dB/s", -12.0f, -120.0f)};
  for (size_t n : {1u, 7u, 8u, 9u, 100u, 129u, 256u, 1000u}) {
    const std::vector<float> x = test::Noise(n, 41u + uint32_t(n));
    for (const Taps& t : taps) {
      const std::vector<double> ref = DecayByDefinition(x, t.a, t.b);
      for (const DecayPaths& path : paths) {
        SCOPED_TRACE("n=" + std::to_string(n) + " " + t.name + " " + Describe(path));
        // A block of 1024 passes rounds about as often as the definition run
        // in float does (which is off by up to 4e-6 of the scale here).
        const double tol = (path.directMaxLength > 256 ? 1e-5 : 3e-6) * TermScale(x, t.a, t.b);
        AlignedVector<float> y;
        ApplyDecayWithPaths(ToAligned(x), t.a, t.b, y, path);
        ASSERT_EQ(y.size(), 2 * n);
        for (size_t k = 0; k < 2 * n; ++k) ASSERT_NEAR(y[k], ref[k], tol) << "k=" << k;
      }
    }
  }
}

TEST(DecayFilter, HelperThreadChangesNoBit) {
  // Long enough for the helper thread and for transforms it may take over;
  // whichever thread runs a piece, the arithmetic is the same, so the output
  // is the same to the last bit, run after run.
  const Taps taps = FromRates("low -12 high -120 dB/s", -12.0f, -120.0f);
  for (size_t n : {16384u, 50000u}) {
    const AlignedVector<float> x = ToAligned(test::Noise(n, 23u));
    for (SimdPath simd : {kSse, kAvx2}) {
      SCOPED_TRACE("n=" + std::to_string(n) + (simd == kAvx2 ? " avx2" : " sse"));
      AlignedVector<float> alone, helped, again;
      ApplyDecayWithPaths(x, taps.a, taps.b, alone, {128, 1, simd});
      ApplyDecayWithPaths(x, taps.a, taps.b, helped, {128, 2, simd});
      ApplyDecayWithPaths(x, taps.a, taps.b, again, {128, 2, simd});
      ASSERT_EQ(alone.size(), 2 * n);
      EXPECT_TRUE(alone == helped);
      EXPECT_TRUE(helped == again);
    }
  }
}

// The head (what the generator keeps) is the first n samples of the whole
// result, bit for bit, on every path: short inputs run pass by pass, longer
// ones with and without the helper thread, and ones long enough that the
// full-length transforms run alone first (2^20 points) and the halves' blocks
// are shared out among up to four threads, keeping their states in the
// output: with one sample wanted from the second half, and with everything
// on one thread.
TEST(DecayFilter, HeadIsTheStartOfTheWholeResultBitForBit) {
  const Taps taps = FromRates("low -12 high -120 dB/s", -12.0f, -120.0f);
  struct Run {
    size_t n;
    DecayPaths paths;
  };
  const std::vector<Run> runs = {{1, {128, 1, kAvx2}},      {100, {128, 1, kAvx2}},    {129, {128, 1, kSse}},
                                 {1000, {8, 1, kAvx2}},     {4097, {128, 2, kAvx2}},   {16384, {128, 2, kAvx2}},
                                 {50000, {128, 1, kSse}},   {50000, {128, 2, kAvx2}},  {70001, {1024, 2, kAvx2}},
                                 {600000, {128, 2, kAvx2}}, {600000, {128, 3, kAvx2}}, {600000, {128, 4, kSse}},
                                 {524289, {128, 2, kAvx2}}, {524289, {128, 4, kAvx2}}, {600000, {128, 1, kSse}}};
  for (const Run& r : runs) {
    SCOPED_TRACE("n=" + std::to_string(r.n) + " " + Describe(r.paths));
    const AlignedVector<float> x = ToAligned(test::Noise(r.n, 29u + uint32_t(r.n)));
    AlignedVector<float> whole, head;
    ApplyDecayWithPaths(x, taps.a, taps.b, whole, r.paths);
    ApplyDecayHeadWithPaths(x, taps.a, taps.b, head, r.paths);
    ASSERT_EQ(head.size(), r.n);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), whole.begin()));
  }
}

TEST(DecayFilter, LeavesTheCallersFloatingPointModeAlone) {
  // The routine flushes denormals while it runs; the caller's mode must be
  // what it was, whichever mode that is.
  const unsigned saved = _mm_getcsr();
  for (unsigned mode : {saved & ~0x8040u, saved | 0x8040u}) {
    _mm_setcsr(mode);
    AlignedVector<float> y;
    ApplyDecay(ToAligned(test::Noise(20000, 3)), 0.9f, 0.05f, y);
    // Control bits only: the low six bits are sticky exception flags that
    // any float arithmetic after the call may raise.
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, mode & ~0x3Fu);
  }
  _mm_setcsr(saved);
}

TEST(DecayFilter, EmptyInputGivesEmptyOutput) {
  AlignedVector<float> y = {1.0f, 2.0f};
  ApplyDecay(AlignedVector<float>{}, 0.9f, 0.05f, y);
  EXPECT_TRUE(y.empty());
}

}  // namespace
}  // namespace olvenna
