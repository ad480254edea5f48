#pragma once
// Pre-delay, Haas offset and pan level of the wet signal, one ring per
// channel. A changed delay is crossfaded at equal power from the old read
// position to the new one over one block, a changed level is ramped linearly
// over one block, so that automation never clicks; either may take several
// calls of fewer frames. A delay asked for while a crossfade runs follows
// once it has ended (the newest one: those in between are passed over); a
// level asked for while a ramp runs ramps on from the level reached.
//
// Threads (tags of framework/thread_contract.h beside each call):
// construction allocates; everything else is real-time safe.

#include <cstdint>

#include "engine/aligned_vector.h"
#include "engine/output_stage.h"

namespace olvenna {

class DelayPanLine {
 public:
  static constexpr int32_t kMaxDelayMs = 1050;

  // [main-thread & !processing or construction, allocates] sampleRate,
  // blockSize >= 1. The given delays and levels become the
  // current ones, so the first block after creation has no transition.
  DelayPanLine(int32_t sampleRate, int32_t blockSize, int32_t leftDelayMs, int32_t rightDelayMs, float leftLevelDb,
               float rightLevelDb);
  DelayPanLine(const DelayPanLine&) = delete;
  DelayPanLine& operator=(const DelayPanLine&) = delete;

  // [audio-thread & processing] `frames` (0 to BlockSize()) samples of one
  // channel (0 left, 1 right). Delays count by magnitude and are clamped to
  // kMaxDelayMs. `in` and `out` may be the same buffer.
  void Process(int channel, int32_t delayMs, float levelDb, const float* in, float* out, int32_t frames);
  void ProcessLeft(int32_t delayMs, float levelDb, const float* in, float* out, int32_t frames) {
    Process(0, delayMs, levelDb, in, out, frames);
  }
  void ProcessRight(int32_t delayMs, float levelDb, const float* in, float* out, int32_t frames) {
    Process(1, delayMs, levelDb, in, out, frames);
  }

  // [audio-thread & processing or main-thread & !processing] Silences both
  // rings. Delays, levels and write positions stay, so the next block has no
  // transition (a crossfade or ramp under way ends at once).
  void Reset();

  // [audio-thread & processing or main-thread & !processing] What the line
  // holds now (tests read it).
  int32_t SampleRate() const { return mSampleRate; }
  int32_t BlockSize() const { return mBlockSize; }
  int32_t MaxDelaySamples() const { return mMaxDelaySamples; }
  int32_t RingLength() const { return mRingLength; }
  // Current delay in samples (the one faded to) and level in dB of a channel.
  int32_t Delay(int channel) const { return mChannels[channel].delay; }
  float LevelDb(int channel) const { return mChannels[channel].levelDb; }
  const AlignedVector<float>& Ring(int channel) const { return mChannels[channel].ring; }
  // n + 1 values falling from cos 0 = 1 to cos(π/2) ≈ 0.
  const AlignedVector<float>& Window() const { return mWindow; }

 private:
  struct Channel {
    AlignedVector<float> ring;
    int32_t delay = 0;     // samples: read now, or faded to
    int32_t fadeFrom = 0;  // while a crossfade runs: the delay it leaves
    int32_t fadeDone = 0;  // samples of the crossfade gone by; the block size when none runs
    int32_t pending = 0;   // the delay asked for last
    float levelDb = 0.0f;
    LinearRamp level;  // linear gain
    int32_t writeIndex = 0;
  };

  int32_t DelaySamples(int32_t delayMs) const;
  void Read(Channel& c, float* out, int32_t frames);

  int32_t mSampleRate = 0;
  int32_t mMaxDelayMs = kMaxDelayMs;
  int32_t mBlockSize = 0;
  int32_t mMaxDelaySamples = 0;
  int32_t mRingLength = 0;
  Channel mChannels[2];
  AlignedVector<float> mWindow;
};

}  // namespace olvenna
