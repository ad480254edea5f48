#pragma once
// The stereo output stage that shapes the wet signal after the delay-and-pan
// line: left/right phase offset, mid/side width, wet gain and dry/wet mix.
// A changed setting is never applied at once: the value in use moves to it
// linearly over a ramp of a fixed number of samples (the plug-in's block),
// whatever the number of frames the calls bring, so that automation never
// clicks. A ramp crosses as many calls as it takes; a change that arrives
// while one runs starts a new ramp from the value reached.
//
// All of them work in place on n samples per channel (any n) and are
// [audio-thread & processing] (tags: framework/thread_contract.h), the Init
// calls also [main-thread & !processing]: real-time safe. Width, gain and mix
// go four samples at a time when their buffers do not overlap and no ramp
// runs; the phase filter is a recursion and runs sample by sample.

#include <cstdint>

namespace olvenna {

// A value that follows its target over a ramp of `length` samples.
struct LinearRamp {
  float mFrom = 0.0f;
  float mTo = 0.0f;     // the target; the value once the ramp is done
  int32_t mDone = 1;    // samples of the ramp gone by
  int32_t mLength = 1;  // samples a ramp takes (>= 1)

  // The value, with no ramp running; ramps of `length` samples.
  void Init(float value, int32_t length);
  // A target that differs from the current one starts a ramp from the
  // value at the next sample.
  void Retarget(float target);
  // The value at the i-th of the next samples.
  float At(int32_t i) const {
    const int32_t k = mDone + i;
    if (k >= mLength) return mTo;
    return mFrom + static_cast<float>(k) / static_cast<float>(mLength) * (mTo - mFrom);
  }
  // How many of the next n samples the running ramp still covers.
  int32_t Remaining(int32_t n) const { return mDone >= mLength ? 0 : (n < mLength - mDone ? n : mLength - mDone); }
  void Advance(int32_t n) { mDone = mLength - mDone <= n ? mLength : mDone + n; }
};

// One-pole low-pass y += c·(x − y) on one channel, which lags it behind the
// other. The setting x lies in [−0.5, 0.5]: x > 0 filters the left channel,
// x < 0 the right, with c = (1 − |x|) / (1 + |x|); a coefficient of 1 passes
// the channel unchanged. A changed setting ramps the coefficients.
struct PhaseOffsetFilter {
  float mLeftMemory = 0.0f;
  float mRightMemory = 0.0f;
  float mSetting = 0.0f;
  LinearRamp mLeftCoef;
  LinearRamp mRightCoef;

  // Clears both memories and takes the coefficients of x.
  void Init(float x, int32_t rampLength);
  void Process(float* left, float* right, float x, int32_t n);
};

// Mid/side matrix: w = 0 leaves the pair as it is, w = −1 folds it to mono
// (L + R on both sides), w = +1 keeps only the side (L − R and R − L). A
// changed width ramps the mid and side gains.
struct MidSideWidth {
  float mWidth = 0.0f;
  LinearRamp mMidGain;   // (1 − w) / 2
  LinearRamp mSideGain;  // (1 + w) / 2

  void Init(float w, int32_t rampLength);
  void Process(float* left, float* right, float w, int32_t n);
};

// Multiplies both channels by the linear gain g; `gain` ramps to g when it
// differs from the gain being applied.
void ApplyGainRamp(LinearRamp& gain, float* left, float* right, float g, int32_t n);

// wet = wet·m + dry·(1 − m), written into the wet buffers; `mix` ramps to m
// when it differs from the mix being applied.
void MixDryWet(LinearRamp& mix, float* wetLeft, float* wetRight, const float* dryLeft, const float* dryRight, float m,
               int32_t n);

}  // namespace olvenna
