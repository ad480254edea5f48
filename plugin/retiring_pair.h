#pragma once
// The pair that was in front before the last swap, ringing out. From the
// swap on it hears silence and adds the reverb of the input it had already
// received to the new pair's output, so a swap never cuts a tail. It stops
// when its ring-out length has passed, or sooner through a short
// raised-cosine fade when the next result is waiting (one pair retires at a
// time). Then the audio path hands it to the worker to be destroyed.
//
// Its state (the pair, the samples it still rings, the fade) has one reset:
// Start, Take and Clear all go through it.
//
// Threads: owned by the audio thread, and by whoever holds the hand-over
// while the callback is excluded (tags of framework/thread_contract.h
// beside each call).

#include <cstdint>

#include "engine/aligned_vector.h"
#include "framework/thread_contract.h"
#include "plugin/engine_pair.h"

namespace olvenna {

class RetiringPair {
 public:
  // [construction] No buffers: Empty until sized.
  RetiringPair() = default;
  // [main-thread & !processing, allocates] Empty, for blocks of `blockSize`.
  explicit RetiringPair(int blockSize);

  // [audio-thread & processing] The pair that leaves the front starts
  // ringing out, unfaded. Only while Empty(). A pair without engines (no
  // room) has nothing to ring and leaves this empty.
  void Start(EnginePair&& outgoing);
  // [audio-thread & processing] Hands the pair over (to be destroyed
  // elsewhere) and becomes empty; frees nothing.
  EnginePair Take();
  // [main-thread & !processing, allocates] Drops the pair (frees it).
  void Clear();

  // [audio-thread & processing]
  bool Empty() const { return mPair.Empty(); }
  // Its ring-out or its fade has ended: nothing more to add.
  bool Done() const { return mRingOutLeft <= 0 || (mFadeLength > 0 && mFadePos >= mFadeLength); }
  bool Fading() const { return mFadeLength > 0; }
  // Fades it out over `samples` (at least 1) from the next frame on.
  void StartFade(int32_t samples);
  // Adds `frames` (at most a block) of what it still rings to out[0] and
  // out[1] (the channels it has engines for) and moves on by as many.
  void AddTo(float* const out[2], int32_t frames);
  // Frames the caller skipped as silent: it moves on as if it had run.
  void AdvanceSilent(int32_t frames) {
    if (Empty()) return;
    Advance(frames);
  }

 private:
  void ResetState();
  void Advance(int32_t frames) {
    mRingOutLeft -= frames;
    if (mFadeLength > 0) mFadePos += frames;
  }

  EnginePair mPair;
  int64_t mRingOutLeft = 0;  // samples the pair still rings
  int32_t mFadeLength = 0;   // samples of the fade; 0 when none runs
  int32_t mFadePos = 0;
  AlignedVector<float> mSilence;  // a block of zeros (the host's largest): the pair's input
  AlignedVector<float> mOut;      // up to a block of each channel of the pair
  AlignedVector<float> mGain;     // up to a block of fade gains
};

}  // namespace olvenna
