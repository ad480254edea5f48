#include "synth/spectrogram_analysis.h"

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

constexpr float kFloor = 1e-6f;

// The coefficient 0.42 as a float holds it (the analysis uses that value).
constexpr double kStored042 = 0.41999998688697815;

// Blackman window by its textbook definition, in double.
double BlackmanRef(int i, int length, double a0 = kStored042) {
  const double phase = 2.0 * std::numbers::pi * i / (length - 1);
  return a0 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
}

// |DFT| of bin j of frame `frame` (256 samples from frame·128, zeros past
// the end), windowed, all in double.
double MagnitudeRef(const std::vector<float>& x, int frame, int j, double* windowedSum = nullptr) {
  std::complex<double> sum = 0.0;
  double absSum = 0.0;
  for (int k = 0; k < 256; ++k) {
    const size_t i = size_t(frame) * 128 + size_t(k);
    if (i >= x.size()) break;
    const double v = double(x[i]) * BlackmanRef(k, 256);
    sum += v * std::polar(1.0, -2.0 * std::numbers::pi * j * k / 256.0);
    absSum += std::fabs(v);
  }
  if (windowedSum) *windowedSum = absSum;
  return std::abs(sum);
}

AlignedVector<float> Aligned(const std::vector<float>& v) { return AlignedVector<float>(v.begin(), v.end()); }

// Every level against the double computation: in the linear domain with an
// error bound scaled by the frame's size, and in dB wherever the bin stands
// well above the rounding noise.
void ExpectLevelsMatchReference(const SpectrogramAnalysis& a, const std::vector<float>& x) {
  for (int f = 0; f < a.FrameCount(); ++f) {
    for (int j = 0; j < a.Bins(); ++j) {
      double scale = 0.0;
      const double ref = MagnitudeRef(x, f, j, &scale);
      const double level = a.Levels(f)[j];
      ASSERT_NEAR(std::pow(10.0, level / 20.0), ref + 1e-6, 1e-6 * scale + 1e-9) << "frame " << f << " bin " << j;
      if (ref > 1e-3 * scale) {
        ASSERT_NEAR(level, 20.0 * std::log10(ref + 1e-6), 1e-3) << "frame " << f << " bin " << j;
      }
    }
  }
}

TEST(MakeWindow, BlackmanIsSymmetricWithTheStoredCoefficient) {
  AlignedVector<float> w;
  MakeWindow(w, 1, 256);
  ASSERT_EQ(w.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(w[size_t(i)], w[size_t(255 - i)]) << i;
    EXPECT_NEAR(w[size_t(i)], BlackmanRef(i, 256, 0.42), 1e-7) << i;
  }
  // 0.42 stored as a float leaves the end points slightly negative.
  EXPECT_NEAR(w[0], kStored042 - 0.42, 1e-12);
  EXPECT_NEAR(w[0], -1.3113e-8, 1e-12);
  EXPECT_NEAR(w[1], 5.464e-5, 1e-8);
  EXPECT_NEAR(w[127], 0.99994, 1e-5);
  EXPECT_EQ(*std::max_element(w.begin(), w.end()), w[127]);

  // An odd length mirrors about its centre value.
  MakeWindow(w, 1, 7);
  ASSERT_EQ(w.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(w[size_t(i)], BlackmanRef(i, 7), 1e-7) << i;
  EXPECT_NEAR(w[3], 1.0, 1e-7);
}

TEST(MakeWindow, OtherTypesAndOnePoint) {
  AlignedVector<float> w;
  MakeWindow(w, 0, 5);
  EXPECT_EQ(w, AlignedVector<float>(5, 1.0f));
  MakeWindow(w, 7, 4);
  EXPECT_EQ(w, AlignedVector<float>(4, 0.0f));
  MakeWindow(w, 1, 1);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_TRUE(std::isfinite(w[0]));
  MakeWindow(w, 1, 0);
  EXPECT_TRUE(w.empty());
}

TEST(PeakAbs, LargestMagnitudeAndEmpty) {
  EXPECT_EQ(PeakAbs(AlignedVector<float>{}), 0.0f);
  EXPECT_EQ(PeakAbs(AlignedVector<float>{0.5f, -3.0f, 2.0f}), 3.0f);
  EXPECT_EQ(PeakAbs(AlignedVector<float>{0.0f, -0.0f}), 0.0f);
}

// The display's first response: the only non-zero windowed sample is
// 1·w[0] ≈ −1.3·10⁻⁸, so every bin sits just above the floor.
TEST(SpectrogramAnalysis, OneSampleResponseSitsJustAboveTheFloor) {
  SpectrogramAnalysis a;
  a.Analyze(44100, AlignedVector<float>{1.0f}, kFloor);
  EXPECT_EQ(a.SampleRate(), 44100);
  EXPECT_EQ(a.SignalLength(), 1);
  EXPECT_EQ(a.Peak(), 1.0f);
  EXPECT_EQ(a.Hop(), 128);
  EXPECT_EQ(a.Bins(), 129);
  ASSERT_EQ(a.FrameCount(), 1);
  const double expected = 20.0 * std::log10(1e-6 + std::fabs(kStored042 - 0.5 + 0.08));
  EXPECT_NEAR(expected, -119.887, 5e-4);
  for (int j = 0; j < 129; ++j) EXPECT_NEAR(a.Levels(0)[j], expected, 2e-4) << j;
}

TEST(SpectrogramAnalysis, SilenceGivesTheFloorEverywhere) {
  SpectrogramAnalysis a;
  a.Analyze(48000, AlignedVector<float>(300, 0.0f), kFloor);
  EXPECT_EQ(a.Peak(), 0.0f);
  ASSERT_EQ(a.FrameCount(), 3);
  for (int f = 0; f < 3; ++f)
    for (int j = 0; j < 129; ++j) EXPECT_NEAR(a.Levels(f)[j], -120.0, 1e-4) << f << " " << j;
}

// Frames start every 128 samples; a frame reaching past the end sees zeros.
TEST(SpectrogramAnalysis, FrameCountsAndPartialFramesMatchTheDefinition) {
  struct Case {
    int n, frames;
  };
  SpectrogramAnalysis a;
  // A long analysis first: nothing of it may survive into the next.
  a.Analyze(96000, Aligned(test::Noise(5000, 1)), kFloor);
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{127, 1}, Case{128, 1}, Case{129, 2}, Case{256, 2}, Case{257, 3},
                        Case{128 * 7, 7}, Case{128 * 7 + 1, 8}}) {
    SCOPED_TRACE("n=" + std::to_string(c.n));
    const std::vector<float> x = test::Noise(size_t(c.n), 40u + unsigned(c.n), 0.002);
    a.Analyze(48000, Aligned(x), kFloor);
    EXPECT_EQ(a.SignalLength(), c.n);
    ASSERT_EQ(a.FrameCount(), c.frames);
    ASSERT_EQ(a.Signal().size(), size_t(c.n));
    EXPECT_EQ(a.Peak(), PeakAbs(Aligned(x)));
    ExpectLevelsMatchReference(a, x);
  }
}

// A full-scale sine filling a frame is far louder than 0 dB in its bin; the
// analysis keeps that level as it is.
TEST(SpectrogramAnalysis, LoudBinsAreNotLimited) {
  std::vector<float> x(1024);
  for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(2.0 * std::numbers::pi * 16.0 * double(i) / 256.0));
  SpectrogramAnalysis a;
  a.Analyze(48000, Aligned(x), kFloor);
  ASSERT_EQ(a.FrameCount(), 8);
  EXPECT_GT(a.Levels(2)[16], 30.0f);
  ExpectLevelsMatchReference(a, x);
}

}  // namespace
}  // namespace olvenna
