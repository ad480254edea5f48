#pragma once
// The stereo output stage that shapes the wet block after the delay-and-pan
// line: left/right phase offset, mid/side width, wet gain and dry/wet mix.
// Each block remembers the value it last applied and spreads a change
// linearly over the next block instead of jumping, so automation never clicks.
//
// All of them work in place on one block of n samples per channel and are
// [audio-thread & processing] (tags: framework/thread_contract.h), the Init
// calls also [main-thread & !processing]: real-time safe. Width, gain and mix go four samples at
// a time when their buffers do not overlap; the phase filter is a recursion
// and runs sample by sample.

#include <cstdint>

namespace olvenna {

// One-pole low-pass y += c·(x − y) on one channel, which lags it behind the
// other. The setting x lies in [−0.5, 0.5]: x > 0 filters the left channel,
// x < 0 the right, with c = (1 − |x|) / (1 + |x|); a coefficient of 1 passes
// the channel unchanged.
struct PhaseOffsetFilter {
  float mLeftMemory = 0.0f;
  float mRightMemory = 0.0f;
  float mSetting = 0.0f;
  float mLeftCoef = 1.0f;
  float mRightCoef = 1.0f;

  // Clears both memories and takes the coefficients of x.
  void Init(float x);
  void Process(float* left, float* right, float x, int32_t n);
};

// Mid/side matrix: w = 0 leaves the pair as it is, w = −1 folds it to mono
// (L + R on both sides), w = +1 keeps only the side (L − R and R − L).
struct MidSideWidth {
  float mWidth = 0.0f;
  float mMidGain = 0.5f;   // (1 − w) / 2
  float mSideGain = 0.5f;  // (1 + w) / 2

  void Init(float w);
  void Process(float* left, float* right, float w, int32_t n);
};

// Multiplies both channels by the linear gain g; `gain` holds the gain last
// applied and is ramped to g over the block when they differ.
void ApplyGainRamp(float& gain, float* left, float* right, float g, int32_t n);

// wet = wet·m + dry·(1 − m), written into the wet blocks; `mix` holds the mix
// last applied and is crossfaded to m over the block when they differ.
void MixDryWet(float& mix, float* wetLeft, float* wetRight, const float* dryLeft,
               const float* dryRight, float m, int32_t n);

}  // namespace olvenna
