#pragma once
// The numbers behind the impulse-response display: a copy of the response
// with its peak magnitude, and a short-time spectrum in dB (Blackman-windowed
// frames of 256 samples every 128, 129 bins each).
//
// Threads (tags of framework/thread_contract.h beside each call): one thread
// at a time. The display runs Analyze under its own lock on the
// impulse-response worker (or inside a synchronous job) and reads the
// results under the same lock when it draws.

#include <cstdint>

#include "engine/aligned_vector.h"
#include "engine/fft_plan.h"

namespace olvenna {

class SpectrogramAnalysis {
 public:
  static constexpr int32_t kFrameLength = 256;
  static constexpr int32_t kHop = 128;
  static constexpr int32_t kWindowBlackman = 1;

  // [any-thread]
  SpectrogramAnalysis() = default;
  SpectrogramAnalysis(const SpectrogramAnalysis&) = delete;
  SpectrogramAnalysis& operator=(const SpectrogramAnalysis&) = delete;

  // [worker-thread, allocates, locks] Recomputes everything from
  // `impulseResponse` (planning takes the transform planner's lock). `floor`
  // is added to every bin magnitude before it becomes dB, so no level falls
  // below 20·log10(floor); levels are not limited from above.
  void Analyze(int32_t sampleRate, const AlignedVector<float>& impulseResponse, float floor);

  // [any-thread] What the last Analyze left, one thread at a time.
  int32_t SampleRate() const { return mSampleRate; }
  const AlignedVector<float>& Signal() const { return mSignal; }
  int32_t SignalLength() const { return mSignalLength; }
  float Peak() const { return mPeak; }
  int32_t Hop() const { return mHop; }
  int32_t Bins() const { return mBins; }
  int32_t FrameCount() const { return mFrameCount; }
  // The Bins() levels in dB of frame `frame` (0 <= frame < FrameCount()).
  const float* Levels(int32_t frame) const { return mLevels.data() + size_t(frame) * size_t(mBins); }

 private:
  void AnalyzeFrame(int32_t frame, float floor);

  int32_t mSampleRate = 0;
  AlignedVector<float> mSignal;
  int32_t mSignalLength = 0;
  float mPeak = 0.0f;
  int32_t mFrameLength = kFrameLength;
  int32_t mHop = kHop;
  int32_t mFftLength = 0;
  int32_t mBins = 0;
  int32_t mFrameCount = 0;
  int32_t mWindowType = kWindowBlackman;
  FFTPlan mPlan;
  AlignedVector<float> mWindow;
  // Frame after frame, mBins levels each: one allocation however long the
  // response (a 96 kHz response of 27 s has 20 000 frames).
  AlignedVector<float> mLevels;
};

// [any-thread, allocates] `window` becomes `length` values: type 0 all ones,
// type 1 Blackman (exactly symmetric: the second half mirrors the first), any
// other type all zeros.
void MakeWindow(AlignedVector<float>& window, int32_t type, int32_t length);

// [any-thread] Largest |v[i]|, 0 for an empty vector.
float PeakAbs(const AlignedVector<float>& v);

}  // namespace olvenna
