#include "synth/spectrogram_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace olvenna {
namespace {

// First half of a Blackman window, evaluated in double with the coefficient
// 0.42 as the float it has always been stored as (0.41999998688697815); the
// first value is therefore about −1.3·10⁻⁸, not 0.
float BlackmanValue(int32_t i, int32_t length) {
  if (length < 2) return 1.0f;  // one point: the definition divides by zero
  const double a0 = double(0.42f);
  const double phase = 2.0 * std::numbers::pi * double(i) / double(length - 1);
  return float(a0 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase));
}

}  // namespace

void MakeWindow(AlignedVector<float>& window, int32_t type, int32_t length) {
  window.assign(size_t(std::max(length, 0)), type == 0 ? 1.0f : 0.0f);
  if (type != SpectrogramAnalysis::kWindowBlackman || length <= 0) return;
  // Half computed, half mirrored: the window is exactly symmetric.
  const int32_t half = int32_t(std::ceil(float(length) * 0.5f));
  for (int32_t i = 0; i < half; ++i) window[size_t(i)] = BlackmanValue(i, length);
  for (int32_t i = half; i < length; ++i) window[size_t(i)] = window[size_t(length - 1 - i)];
}

float PeakAbs(const AlignedVector<float>& v) {
  float peak = 0.0f;
  for (float s : v) peak = std::max(peak, std::fabs(s));
  return peak;
}

void SpectrogramAnalysis::Analyze(int32_t sampleRate, const AlignedVector<float>& impulseResponse, float floor) {
  mSampleRate = sampleRate;
  mFrameLength = kFrameLength;
  mHop = kHop;
  mSignalLength = int32_t(impulseResponse.size());
  mFftLength = FFTPlan::FastLength(mFrameLength);
  mWindowType = kWindowBlackman;
  mBins = mFftLength / 2 + 1;
  MakeWindow(mWindow, mWindowType, mFrameLength);
  if (mPlan.Length() != mFftLength) mPlan.Init(mFftLength);

  mSignal = impulseResponse;
  mPeak = PeakAbs(mSignal);
  // ceil(n / hop); the last frame reaches past the end and sees zeros there.
  mFrameCount = (mSignalLength + mHop - 1) / mHop;
  mLevels.assign(size_t(mFrameCount) * size_t(mBins), 0.0f);
  for (int32_t i = 0; i < mFrameCount; ++i) AnalyzeFrame(i, floor);
}

void SpectrogramAnalysis::AnalyzeFrame(int32_t frame, float floor) {
  float* time = mPlan.TimeBuffer();
  const int32_t start = frame * mHop;
  const int32_t count = std::min(mFrameLength, mSignalLength - start);
  const float* in = mSignal.data() + start;
  for (int32_t k = 0; k < count; ++k) time[k] = in[k] * mWindow[size_t(k)];
  std::fill(time + count, time + mFftLength, 0.0f);
  mPlan.Forward();
  const Complex* bins = mPlan.FreqBuffer();
  float* levels = mLevels.data() + size_t(frame) * size_t(mBins);
  // std::abs scales before squaring (hypot), so no magnitude overflows.
  for (int32_t j = 0; j < mBins; ++j) levels[j] = 20.0f * std::log10(std::abs(bins[j]) + floor);
}

}  // namespace olvenna
