#include "synth/fir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "support/reference.h"

namespace olvenna {
namespace {

AlignedVector<float> ToAligned(const std::vector<float>& v) { return AlignedVector<float>(v.begin(), v.end()); }

// |H(f)| of the taps, f in cycles per sample, summed in double.
double Magnitude(const AlignedVector<float>& h, double f) {
  std::complex<double> sum = 0.0;
  for (size_t j = 0; j < h.size(); ++j)
    sum += double(h[j]) * std::polar(1.0, -2.0 * std::numbers::pi * f * double(j));
  return std::abs(sum);
}

TEST(FirHighPass, FiveTapsAtCutoffOneTenth) {
  AlignedVector<float> h;
  DesignHighPassFir(h, 0.1f, 5);
  ASSERT_EQ(h.size(), 5u);
  // Hann end points are zero; the centre carries 1 − 2·0.1 at window 1.
  EXPECT_EQ(h[0], 0.0f);
  EXPECT_EQ(h[4], 0.0f);
  EXPECT_NEAR(h[2], 0.8f, 1e-7);
  // Neighbours: −sin(0.2π)/π at window 0.5.
  const double neighbour = -std::sin(0.2 * std::numbers::pi) / std::numbers::pi * 0.5;
  EXPECT_NEAR(h[1], neighbour, 1e-7);
  EXPECT_NEAR(h[3], neighbour, 1e-7);
}

TEST(FirHighPass, FrequencyResponseStopsLowsAndPassesHighs) {
  struct Case {
    int length;
    float cutoff;
    double passFrom;  // start of the passband checked, cycles/sample
  };
  // Odd lengths are symmetric about the centre tap; even lengths (what the
  // low cut uses) put the sinc half a sample before the window centre.
  for (const Case& c : {Case{101, 0.05f, 0.1}, Case{255, 0.01f, 0.03}, Case{100, 0.05f, 0.1}, Case{40, 0.1f, 0.25}}) {
    SCOPED_TRACE("length=" + std::to_string(c.length) + " cutoff=" + std::to_string(c.cutoff));
    AlignedVector<float> h;
    DesignHighPassFir(h, c.cutoff, c.length);
    ASSERT_EQ(h.size(), size_t(c.length));
    EXPECT_LT(Magnitude(h, 0.0), 3e-3);
    EXPECT_LT(Magnitude(h, c.cutoff * 0.1), 1e-2);
    EXPECT_NEAR(Magnitude(h, c.cutoff), 0.5, 0.02);
    for (double f = c.passFrom; f <= 0.5; f += 0.005) EXPECT_NEAR(Magnitude(h, f), 1.0, 5e-3) << "f=" << f;
  }
}

TEST(FirHighPass, DegenerateLengthsStayFinite) {
  AlignedVector<float> h = {3.0f, 3.0f};
  DesignHighPassFir(h, 0.1f, 1);
  EXPECT_EQ(h, AlignedVector<float>{1.0f});
  DesignHighPassFir(h, 0.1f, 0);
  EXPECT_TRUE(h.empty());
}

TEST(ConvolveLinear, BothMethodsMatchDirectSumInDouble) {
  struct Case {
    size_t la, lb;
  };
  // Lengths 1, odd lengths, multiples of four and remainders of the unrolled
  // loop, and a product whose length is not smooth (1000 + 333 − 1 = 1332).
  for (const Case& c : {Case{1, 1}, Case{1, 7}, Case{7, 1}, Case{3, 5}, Case{5, 3}, Case{4, 4}, Case{13, 17},
                        Case{100, 37}, Case{1000, 333}}) {
    const std::vector<float> a = test::Noise(c.la, 11 + uint32_t(c.la));
    const std::vector<float> b = test::Noise(c.lb, 23 + uint32_t(c.lb));
    const size_t lc = c.la + c.lb - 1;
    std::vector<test::RefSample> ref(lc);
    double peak = 0.0;
    for (size_t i = 0; i < lc; ++i) {
      ref[i] = test::DirectConvolutionAt(a, b, int64_t(i));
      peak = std::max(peak, ref[i].magnitude);
    }
    for (int method : {0, 1}) {
      SCOPED_TRACE("la=" + std::to_string(c.la) + " lb=" + std::to_string(c.lb) +
                   " method=" + std::to_string(method));
      AlignedVector<float> out = {9.0f};
      ConvolveLinear(ToAligned(a), ToAligned(b), out, method);
      ASSERT_EQ(out.size(), lc);
      for (size_t i = 0; i < lc; ++i) {
        // Direct sums round per term; the transform spreads its rounding
        // over the whole output.
        const double tol = method == 0 ? 1e-6 * ref[i].magnitude + 1e-30 : 1e-6 * peak;
        ASSERT_NEAR(out[i], ref[i].value, tol) << "i=" << i;
      }
    }
  }
}

TEST(ConvolveLinear, UnitImpulseReturnsOtherFactor) {
  const AlignedVector<float> b = ToAligned(test::Noise(37, 4));
  AlignedVector<float> out0, out1;
  ConvolveLinear(AlignedVector<float>{1.0f}, b, out0, 0);
  EXPECT_EQ(out0, b);
  ConvolveLinear(AlignedVector<float>{1.0f}, b, out1, 1);
  ASSERT_EQ(out1.size(), b.size());
  for (size_t i = 0; i < b.size(); ++i) EXPECT_NEAR(out1[i], b[i], 1e-6);
}

TEST(ConvolveLinear, UnknownMethodLeavesOutputAlone) {
  const AlignedVector<float> a = {1.0f, 2.0f}, b = {3.0f};
  for (int method : {2, -1}) {
    AlignedVector<float> out = {5.0f, 6.0f, 7.0f};
    ConvolveLinear(a, b, out, method);
    EXPECT_EQ(out, (AlignedVector<float>{5.0f, 6.0f, 7.0f}));
  }
}

TEST(ConvolveLinear, OutputMayBeAnInputAndEmptyInputGivesNothing) {
  for (int method : {0, 1}) {
    SCOPED_TRACE("method=" + std::to_string(method));
    AlignedVector<float> ir = {1.0f, 2.0f, 3.0f};
    ConvolveLinear(ir, AlignedVector<float>{1.0f, -1.0f}, ir, method);
    const std::vector<float> expected = {1.0f, 1.0f, 1.0f, -3.0f};
    ASSERT_EQ(ir.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(ir[i], expected[i], 1e-6);

    AlignedVector<float> out = {1.0f};
    ConvolveLinear(AlignedVector<float>{}, AlignedVector<float>{1.0f, 2.0f}, out, method);
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
}  // namespace olvenna
