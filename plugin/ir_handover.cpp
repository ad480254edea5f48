#include "plugin/ir_handover.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace olvenna {

IrHandover::IrHandover(Job job)
    : mJob(std::move(job)), mWorker([this] { RunWorkerJob(); }, [this] { CollectGraveyard(); }) {}

IrHandover::~IrHandover() = default;

// ---- main thread -------------------------------------------------------------

void IrHandover::Prepare(int sampleRate, int blockSize) {
  mSilence.assign(size_t(blockSize), 0.0f);
  mRetiringOut.assign(2 * size_t(blockSize), 0.0f);
  mFadeGain.assign(size_t(blockSize), 0.0f);
  mBlockSize = blockSize;
  mSampleRate = sampleRate;
}

void IrHandover::ComputeNow(const IrJobInputs& inputs) {
  mWorker.WaitIdle();
  // Everything that can fail first, into locals: a failure changes nothing.
  AlignedVector<float> silence(size_t(inputs.blockSize), 0.0f);
  AlignedVector<float> retiringOut(2 * size_t(inputs.blockSize), 0.0f);
  AlignedVector<float> fadeGain(size_t(inputs.blockSize), 0.0f);
  EnginePair fresh;
  ++mSynchronous;
  mJob(inputs, fresh);

  mFront = std::move(fresh);
  mFrontLength.store(mFront.irLength, std::memory_order_relaxed);
  mBack.Clear();
  mRetiring.Clear();
  mBackReady.store(false, std::memory_order_relaxed);
  mJobFailed.store(false, std::memory_order_relaxed);
  mRetryPending = false;
  mRingOutLeft = 0;
  mFadeLength = mFadePos = 0;
  mSilence.swap(silence);
  mRetiringOut.swap(retiringOut);
  mFadeGain.swap(fadeGain);
  mBlockSize = inputs.blockSize;
  mSampleRate = inputs.sampleRate;
}

void IrHandover::Reset() {
  for (auto& e : mFront.engines)
    if (e) e->Reset();
  mRetiring.Clear();
  mRingOutLeft = 0;
  mFadeLength = mFadePos = 0;
}

void IrHandover::InstallNow() {
  mWorker.WaitIdle();
  if (!mBackReady.load(std::memory_order_acquire)) return;
  mRetiring.Clear();
  Swap();
}

// ---- audio thread ------------------------------------------------------------

void IrHandover::Install() {
  const bool retiringDone = mRingOutLeft <= 0 || (mFadeLength > 0 && mFadePos >= mFadeLength);
  if (!mRetiring.Empty() && retiringDone) RetireToGraveyard();
  if (!mBackReady.load(std::memory_order_acquire)) return;
  if (mRetiring.Empty()) {
    Swap();
  } else if (mFadeLength == 0) {
    // The pair still rings: fade it out quickly, then swap.
    mFadeLength = std::max(1, int32_t(std::lround(kShortFadeSeconds * mSampleRate)));
    mFadePos = 0;
  }
}

void IrHandover::Swap() {
  // The outgoing pair keeps ringing on the input it has heard; a pair
  // without engines (no room) has nothing to ring.
  const bool rings = mFront.engines[0] || mFront.engines[1];
  mRetiring.engines = std::move(mFront.engines);
  mRetiring.irLength = rings ? mFront.irLength : 0;
  mRetiring.ringLength = rings ? mFront.ringLength : 0;
  mRingOutLeft = rings ? mFront.ringLength : 0;
  mFadeLength = mFadePos = 0;
  mFront.engines = std::move(mBack.engines);
  mFront.irLength = mBack.irLength;
  mFront.ringLength = mBack.ringLength;
  mFrontLength.store(mFront.irLength, std::memory_order_relaxed);
  mBack.irLength = 0;
  mBack.ringLength = 0;
  mBackReady.store(false, std::memory_order_relaxed);
  ++mSwaps;
}

void IrHandover::RetireToGraveyard() {
  if (mGraveyardFull.load(std::memory_order_acquire)) return;  // the worker collects within a poll
  mGraveyard.engines = std::move(mRetiring.engines);
  mGraveyard.irLength = mRetiring.irLength;
  mRetiring.irLength = 0;
  mRetiring.ringLength = 0;
  mRingOutLeft = 0;
  mFadeLength = mFadePos = 0;
  mGraveyardFull.store(true, std::memory_order_release);
}

bool IrHandover::CanLaunch(bool stale, int frames) {
  if (!mWorkerIdle.load(std::memory_order_acquire)) return false;
  if (mJobFailed.load(std::memory_order_acquire)) {
    mJobFailed.store(false, std::memory_order_relaxed);
    mRetryPending = true;
    mRetryCountdown = int64_t(kRetrySeconds * mSampleRate);
  }
  if (mBackReady.load(std::memory_order_acquire)) return false;  // the swap comes first
  if (mRetryPending) {
    mRetryCountdown -= frames;
    if (!stale && mRetryCountdown > 0) return false;
    mRetryPending = false;
    return true;
  }
  return stale;
}

void IrHandover::Launch() {
  mWorkerIdle.store(false, std::memory_order_relaxed);
  mWorker.Launch();  // release: the worker sees mLaunchInputs
}

void IrHandover::Convolve(const float* const in[2], float* const out[2]) {
  const size_t n = size_t(mBlockSize);
  Engine* left = mFront.engines[0].get();
  Engine* right = mFront.engines[1].get();
  if (left && right) {
    Engine::ProcessPair(*left, *right, in[0], in[1], out[0], out[1]);
  } else {
    for (int ch = 0; ch < 2; ++ch) {
      if (Engine* e = mFront.engines[size_t(ch)].get())
        e->Process(in[ch], out[ch]);
      else
        std::copy(in[ch], in[ch] + n, out[ch]);
    }
  }
  const bool sounds = !mRetiring.Empty() && mRingOutLeft > 0 && !(mFadeLength > 0 && mFadePos >= mFadeLength);
  if (!sounds) return;
  float* gain = mFadeGain.data();
  for (size_t i = 0; i < n; ++i) {
    if (mFadeLength == 0) {
      gain[i] = 1.0f;
    } else {
      const double x = std::min(1.0, double(mFadePos + int32_t(i)) / mFadeLength);
      gain[i] = float(0.5 * (1.0 + std::cos(std::numbers::pi * x)));  // raised cosine: no click
    }
  }
  float* rung[2] = {mRetiringOut.data(), mRetiringOut.data() + n};
  Engine* oldLeft = mRetiring.engines[0].get();
  Engine* oldRight = mRetiring.engines[1].get();
  if (oldLeft && oldRight) {
    Engine::ProcessPair(*oldLeft, *oldRight, mSilence.data(), mSilence.data(), rung[0], rung[1]);
  } else {
    for (int ch = 0; ch < 2; ++ch)
      if (Engine* e = mRetiring.engines[size_t(ch)].get()) e->Process(mSilence.data(), rung[ch]);
  }
  for (int ch = 0; ch < 2; ++ch) {
    if (!mRetiring.engines[size_t(ch)]) continue;
    for (size_t i = 0; i < n; ++i) out[ch][i] += gain[i] * rung[ch][i];
  }
  mRingOutLeft -= mBlockSize;
  if (mFadeLength > 0) mFadePos += mBlockSize;
}

// ---- offline rendering ---------------------------------------------------------

void IrHandover::ComputePendingNow(const IrJobInputs& inputs) {
  mWorker.WaitIdle();
  if (mBackReady.load(std::memory_order_acquire)) return;
  try {
    mJob(inputs, mBack);
    mBackReady.store(true, std::memory_order_release);
  } catch (...) {
    mBack.Clear();  // the response in use stays; the next change tries again
  }
}

// ---- worker thread ---------------------------------------------------------------

void IrHandover::RunWorkerJob() {
  CollectGraveyard();
  const IrJobInputs inputs = mLaunchInputs;
  try {
    mJob(inputs, mBack);
    mBackReady.store(true, std::memory_order_release);
  } catch (...) {
    // Out of memory (or threads): the response in use keeps sounding, and
    // the audio thread schedules a retry.
    mBack.Clear();
    mJobFailed.store(true, std::memory_order_release);
  }
  // Last: the audio thread touches `back` only once it sees this.
  mWorkerIdle.store(true, std::memory_order_release);
}

void IrHandover::CollectGraveyard() {
  if (!mGraveyardFull.load(std::memory_order_acquire)) return;
  mGraveyard.Clear();
  mGraveyardFull.store(false, std::memory_order_release);
}

}  // namespace olvenna
