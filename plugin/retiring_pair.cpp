/*
 * Keeps a replaced engine pair sounding on silent input until its tail or a fade ends. Start moves
 * a pair in, AddTo mixes one block of its tail into the output and moves the counters on,
 * StartFade shortens the rest, and Take moves the pair out again.
 */
#include "plugin/retiring_pair.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace olvenna {

RetiringPair::RetiringPair(int blockSize)
    : mSilence(size_t(blockSize), 0.0f), mOut(2 * size_t(blockSize), 0.0f), mGain(size_t(blockSize), 0.0f) {}

void RetiringPair::ResetState() {
  mPair.Clear();
  mRingOutLeft = 0;
  mFadeLength = mFadePos = 0;
}

void RetiringPair::Start(EnginePair&& outgoing) {
  ResetState();  // empty already: frees nothing
  const bool rings = outgoing.engines[0] || outgoing.engines[1];
  if (!rings) return;
  mPair.engines = std::move(outgoing.engines);
  mPair.irLength = outgoing.irLength;
  mPair.ringLength = outgoing.ringLength;
  mRingOutLeft = outgoing.ringLength;
}

EnginePair RetiringPair::Take() {
  EnginePair taken;
  taken.engines = std::move(mPair.engines);
  taken.irLength = mPair.irLength;
  taken.ringLength = mPair.ringLength;
  ResetState();  // the engines are gone: frees nothing
  return taken;
}

void RetiringPair::Clear() { ResetState(); }

// A length of 0 stands for no fade, so the least is 1; AddTo also divides by it.
void RetiringPair::StartFade(int32_t samples) {
  mFadeLength = std::max(1, samples);
  mFadePos = 0;
}

void RetiringPair::AddTo(float* const out[2], int32_t frames) {
  if (Empty() || Done()) return;
  const size_t n = size_t(frames);
  float* gain = mGain.data();
  for (size_t i = 0; i < n; ++i) {
    if (mFadeLength == 0) {
      gain[i] = 1.0f;
    } else {
      // A fade of 4 samples gives gains of 1, 0.85, 0.5, 0.15 and then 0; the min holds x at 1 for
      // frames of the block past the fade's end.
      const double x = std::min(1.0, double(mFadePos + int32_t(i)) / mFadeLength);
      gain[i] = float(0.5 * (1.0 + std::cos(std::numbers::pi * x)));  // raised cosine: no click
    }
  }
  float* rung[2] = {mOut.data(), mOut.data() + mSilence.size()};
  Engine* left = mPair.engines[0].get();
  Engine* right = mPair.engines[1].get();
  if (left && right) {
    Engine::ProcessPair(*left, *right, mSilence.data(), mSilence.data(), rung[0], rung[1], frames);
  } else {
    for (int ch = 0; ch < 2; ++ch)
      if (Engine* e = mPair.engines[size_t(ch)].get()) e->Process(mSilence.data(), rung[ch], frames);
  }
  for (int ch = 0; ch < 2; ++ch) {
    if (!mPair.engines[size_t(ch)]) continue;
    for (size_t i = 0; i < n; ++i) out[ch][i] += gain[i] * rung[ch][i];
  }
  // The whole block is counted, so the ring-out count may drop below zero; Done accepts that.
  Advance(frames);
}

}  // namespace olvenna
