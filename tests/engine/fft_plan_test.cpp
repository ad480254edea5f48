#include "engine/fft_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <memory>
#include <vector>
#include <numbers>

#include "engine/complex_kernels.h"
#include "support/alloc_counter.h"
#include "support/reference.h"

using namespace olvenna;

TEST(NextSmoothLength, KnownValues) {
  const int cases[][2] = {
      {1, 1},     {7, 7},     {11, 12},     {13, 14},     {31, 32},     {63, 63},     {97, 98},
      {127, 128}, {255, 256}, {1000, 1000}, {1023, 1024}, {2047, 2048}, {4095, 4096}, {2 * 4096 - 1, 8192}};
  for (auto& c : cases) EXPECT_EQ(NextSmoothLength(c[0]), c[1]) << c[0];
}

TEST(NextEvenSmoothLength, KnownValues) {
  const int cases[][2] = {
      {1, 2},          {2, 2},   {5, 6},     {7, 8},     {21, 24},   {27, 28},     {35, 36},
      {45, 48},        {63, 64}, {121, 126}, {127, 128}, {199, 200}, {1023, 1024}, {2 * 4096 - 1, 8192},
      {131071, 131072}};
  for (auto& c : cases) EXPECT_EQ(NextEvenSmoothLength(c[0]), c[1]) << c[0];
}

// The transforms the convolution runs on the audio thread must not touch the
// heap (FFTW's odd-length real transforms allocate on every execution): every
// length the back end offers for real-time use executes without allocating.
TEST(FFTPlan, RealtimeLengthsExecuteWithoutAllocating) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  for (int wanted : {1, 5, 23, 27, 35, 63, 69, 125, 249, 293, 1049, 4801, 11999, 65535, 131071}) {
    const int n = FFTPlan::RealtimeLength(wanted);
    SCOPED_TRACE(n);
    ASSERT_GE(n, wanted);
    ASSERT_LE(n, 2 * wanted + 2);
    ASSERT_EQ(FFTPlan::FastLength(n), n);
    FFTPlan plan;
    plan.Init(n);
    auto x = test::Noise(size_t(n), unsigned(n));
    std::copy(x.begin(), x.end(), plan.TimeBuffer());
    test::AllocationScope scope;
    plan.Forward();
    plan.InverseUnscaled();
    EXPECT_EQ(scope.Count(), 0u);
  }
}

// Forward transform against the DFT definition in double, then the round trip.
TEST(FFTPlan, MatchesDefinitionAndRoundTrips) {
  for (int n : {1, 3, 7, 15, 63, 256, 4096}) {
    SCOPED_TRACE(n);
    FFTPlan plan;
    plan.Init(n);
    ASSERT_EQ(plan.Length(), n);
    ASSERT_EQ(plan.Bins(), n / 2 + 1);
    auto x = test::Noise(size_t(n), 7u + unsigned(n));
    std::copy(x.begin(), x.end(), plan.TimeBuffer());
    plan.Forward();
    double norm = 0;
    for (float v : x) norm += std::fabs(v);
    for (int k = 0; k < plan.Bins(); k += (n > 300 ? 37 : 1)) {
      std::complex<double> ref = 0;
      for (int i = 0; i < n; ++i)
        ref += double(x[size_t(i)]) * std::polar(1.0, -2 * std::numbers::pi * double(k) * i / n);
      EXPECT_NEAR(plan.FreqBuffer()[k].real(), ref.real(), 1e-5 * norm) << k;
      EXPECT_NEAR(plan.FreqBuffer()[k].imag(), ref.imag(), 1e-5 * norm) << k;
    }
    std::fill(plan.TimeBuffer(), plan.TimeBuffer() + n, 0.0f);
    plan.Inverse();
    for (int i = 0; i < n; ++i) EXPECT_NEAR(plan.TimeBuffer()[i], x[size_t(i)], 2e-6f) << i;
  }
}

// Plans of several lengths on one pair of caller-owned buffers (as the decay
// runs its levels) give the bits of plans with buffers of their own, in both
// directions (the inverse also once the forward tables are freed), and leave
// the buffers beyond their length alone.
TEST(FFTPlan, PlansOnSharedBuffersMatchOwnBuffersBitForBit) {
  const int longest = 1 << 16;
  AlignedVector<float> time(size_t(longest) + 16, 0.0f);
  Spectrum freq(size_t(longest / 2 + 1) + 8);
  // Making a plan leaves the buffers alone: another thread may still be
  // transforming in them with another plan.
  for (size_t i = 0; i < time.size(); ++i) time[i] = float(i % 101);
  for (size_t i = 0; i < freq.size(); ++i) freq[i] = Complex(float(i % 97), -1.0f);
  const AlignedVector<float> timeBefore = time;
  const Spectrum freqBefore = freq;
  std::vector<std::unique_ptr<FFTPlan>> shared;
  const int lengths[] = {longest, 4096, 1000, 256, 63, 1};
  for (int n : lengths) {
    shared.push_back(std::make_unique<FFTPlan>());
    shared.back()->Init(n, time.data(), freq.data());
  }
  ASSERT_TRUE(time == timeBefore);
  ASSERT_TRUE(freq == freqBefore);
  const float sentinel = 12345.0f;
  for (size_t i = 0; i < std::size(lengths); ++i) {
    const int n = lengths[i];
    SCOPED_TRACE(n);
    FFTPlan& plan = *shared[i];
    ASSERT_EQ(plan.Length(), n);
    ASSERT_EQ(plan.TimeBuffer(), time.data());
    FFTPlan own;
    own.Init(n);
    const auto x = test::Noise(size_t(n), 11u + unsigned(n));
    std::copy(x.begin(), x.end(), own.TimeBuffer());
    std::copy(x.begin(), x.end(), time.begin());
    std::fill(time.begin() + n, time.end(), sentinel);
    std::fill(freq.begin() + plan.Bins(), freq.end(), Complex(sentinel, sentinel));
    own.Forward();
    plan.Forward();
    ASSERT_TRUE(std::equal(freq.begin(), freq.begin() + plan.Bins(), own.FreqBuffer()));
    // The inverse needs nothing of the forward transform's tables.
    plan.ReleaseForward();
    own.Inverse();
    plan.Inverse();
    ASSERT_TRUE(std::equal(time.begin(), time.begin() + n, own.TimeBuffer()));
    EXPECT_TRUE(std::all_of(time.begin() + n, time.end(), [&](float v) { return v == sentinel; }));
    EXPECT_TRUE(std::all_of(freq.begin() + plan.Bins(), freq.end(),
                            [&](Complex v) { return v == Complex(sentinel, sentinel); }));
  }
}

TEST(FFTPlan, PackedLayoutFacts) {
  FFTPlan odd;
  odd.Init(15);
  EXPECT_EQ(odd.Bins(), 8);
  auto x = test::Noise(15, 3);
  std::copy(x.begin(), x.end(), odd.TimeBuffer());
  odd.Forward();
  EXPECT_EQ(odd.FreqBuffer()[0].imag(), 0.0f);
  EXPECT_GT(std::fabs(odd.FreqBuffer()[7].imag()), 1e-3f);  // odd length: last bin is complex

  FFTPlan even;
  even.Init(256);
  EXPECT_EQ(even.Bins(), 129);
  auto y = test::Noise(256, 4);
  std::copy(y.begin(), y.end(), even.TimeBuffer());
  even.Forward();
  EXPECT_EQ(even.FreqBuffer()[0].imag(), 0.0f);
  EXPECT_EQ(even.FreqBuffer()[128].imag(), 0.0f);

  // Unit impulse <-> flat spectrum, with the 1/N on the inverse side.
  std::fill(even.TimeBuffer(), even.TimeBuffer() + 256, 0.0f);
  even.TimeBuffer()[0] = 1.0f;
  even.Forward();
  for (int k = 0; k < 129; ++k) EXPECT_EQ(even.FreqBuffer()[k], Complex(1.0f, 0.0f));
  even.Inverse();
  EXPECT_FLOAT_EQ(even.TimeBuffer()[0], 1.0f);
  for (int i = 1; i < 256; ++i) EXPECT_NEAR(even.TimeBuffer()[i], 0.0f, 1e-7f);
}

TEST(FFTPlan, RebuildAndReleaseAreSafe) {
  FFTPlan plan;
  plan.Release();  // empty: nothing to do
  plan.Init(64);
  plan.Init(7);  // rebuild for another length
  EXPECT_EQ(plan.Bins(), 4);
  plan.TimeBuffer()[0] = 2.0f;
  plan.Forward();
  EXPECT_EQ(plan.FreqBuffer()[3], Complex(2.0f, 0.0f));
  plan.Release();
  plan.Release();
  EXPECT_EQ(plan.TimeBuffer(), nullptr);
}

TEST(SpectralKernels, MatchComplexArithmetic) {
  for (int count : {1, 2, 3, 4, 5, 8, 13, 129}) {
    SCOPED_TRACE(count);
    auto a = test::Noise(size_t(2 * count), 1), b = test::Noise(size_t(2 * count), 2),
         c = test::Noise(size_t(2 * count), 3);
    auto as = [](std::vector<float>& v) { return reinterpret_cast<Complex*>(v.data()); };
    // Reference in double.
    std::vector<std::complex<double>> mul, mac;
    mul.resize(size_t(count));
    mac.resize(size_t(count));
    for (int k = 0; k < count; ++k) {
      std::complex<double> x(a[2 * k], a[2 * k + 1]), y(b[2 * k], b[2 * k + 1]), z(c[2 * k], c[2 * k + 1]);
      mul[size_t(k)] = x * y;
      mac[size_t(k)] = z + x * y;
    }
    for (SimdPath path : {SimdPath::kSse, SimdPath::kAvx2}) {
      auto d = a, acc = c;
      MultiplySpectra(as(d), as(b), count, path);
      MultiplyAccumulateSpectra(as(acc), as(a), as(b), count, path);
      for (int k = 0; k < count; ++k) {
        EXPECT_NEAR(as(d)[k].real(), mul[size_t(k)].real(), 1e-6);
        EXPECT_NEAR(as(d)[k].imag(), mul[size_t(k)].imag(), 1e-6);
        EXPECT_NEAR(as(acc)[k].real(), mac[size_t(k)].real(), 1e-6);
        EXPECT_NEAR(as(acc)[k].imag(), mac[size_t(k)].imag(), 1e-6);
      }
    }
  }
}
