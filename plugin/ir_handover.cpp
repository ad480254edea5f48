#include "plugin/ir_handover.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "plugin/ir_inputs.h"

namespace olvenna {

IrHandover::IrHandover(Job job, Wanted wanted, std::function<void()> chores)
    : mJob(std::move(job)),
      mWanted(std::move(wanted)),
      mChores(std::move(chores)),
      mWorker([this] { RunWorkerJob(); }, [this] { RunChores(); }) {}

IrHandover::~IrHandover() = default;

// ---- main thread, before any computation ------------------------------------------

void IrHandover::Prepare(int sampleRate, int blockSize) {
  mRetiring = RetiringPair(blockSize);
  mBlockSize = blockSize;
  mSampleRate = sampleRate;
}

// ---- the slot ------------------------------------------------------------------

bool IrHandover::Claim(int& prev, bool allowReady) {
  int s = mSlot.load(std::memory_order_acquire);
  if (s != kIdle && !(allowReady && s == kReady)) return false;
  if (!mSlot.compare_exchange_strong(s, kClaimed, std::memory_order_acq_rel)) return false;
  prev = s;
  return true;
}

int IrHandover::Hold() {
  for (;;) {
    int s = mSlot.load(std::memory_order_acquire);
    if ((s == kIdle || s == kReady) && mSlot.compare_exchange_weak(s, kHeld, std::memory_order_acq_rel)) return s;
    if (s == kRunning)
      mWorker.WaitIdle();
    else
      std::this_thread::yield();  // a launcher compares: microseconds
  }
}

bool IrHandover::Newest(const IrJobInputs& want, int prev) const {
  if (prev == kReady) return SameResponse(mBackInputs, want);
  return mHasFront && SameResponse(mFrontInputs, want);
}

bool IrHandover::Wants(const IrJobInputs& want, int prev) const {
  if (Newest(want, prev)) return false;
  // After a failure the same inputs wait for the back-off; a change does not.
  return !(mFailed && SameResponse(mFailedInputs, want) && mRetryLeft.load(std::memory_order_relaxed) > 0);
}

void IrHandover::Launch(const IrJobInputs& want) {
  mLaunchInputs = want;
  mFailed = false;
  mSlot.store(kRunning, std::memory_order_release);
  mWorker.Launch();  // release: the worker sees mLaunchInputs
}

void IrHandover::RecordFailure(const IrJobInputs& inputs) {
  mFailed = true;
  mFailedInputs = inputs;
  mRetryLeft.store(int64_t(kRetrySeconds * inputs.sampleRate), std::memory_order_relaxed);
}

// ---- main thread, the callback excluded ------------------------------------------

void IrHandover::ComputeNow(const IrJobInputs& inputs) { ComputeHeld(inputs, Hold()); }

void IrHandover::ComputeHeld(const IrJobInputs& inputs, int prev) {
  try {
    // Everything that can fail first, into locals: a failure changes nothing.
    RetiringPair retiring(inputs.blockSize);
    EnginePair fresh;
    ++mSynchronous;
    mJob(inputs, fresh);

    mFront = std::move(fresh);
    mFrontInputs = inputs;
    mHasFront = true;
    mFrontLength.store(mFront.irLength, std::memory_order_relaxed);
    mBack.Clear();
    mRetiring = std::move(retiring);  // the pair that rang is dropped
    mFailed = false;
    mRetryLeft.store(0, std::memory_order_relaxed);
    mBlockSize = inputs.blockSize;
    mSampleRate = inputs.sampleRate;
  } catch (...) {
    Release(prev);
    throw;
  }
  Release(kIdle);
}

void IrHandover::InstallHeld() {
  mRetiring.Clear();
  Swap();
  mRetiring.Clear();
}

void IrHandover::Settle(const IrJobInputs& inputs) {
  const int prev = Hold();  // a running computation ends first
  if (prev == kReady && SameResponse(mBackInputs, inputs)) {
    InstallHeld();
    Release(kIdle);
    return;
  }
  if (mHasFront && SameResponse(mFrontInputs, inputs)) {
    if (prev == kReady) mBack.Clear();  // not what the parameters ask for any more
    Release(kIdle);
    return;
  }
  ComputeHeld(inputs, prev);
}

void IrHandover::Complete(const IrJobInputs& inputs) {
  int prev = Hold();
  if (prev == kReady) InstallHeld();
  if (!Wants(inputs, kIdle)) {
    Release(kIdle);
    return;
  }
  Launch(inputs);
  mWorker.WaitIdle();
  prev = Hold();
  if (prev == kReady) InstallHeld();
  Release(kIdle);
}

void IrHandover::Reset() {
  for (auto& e : mFront.engines)
    if (e) e->Reset();
  mRetiring.Clear();
}

bool IrHandover::Stale(const IrJobInputs& inputs) {
  const int prev = Hold();
  const bool stale = !Newest(inputs, prev);
  Release(prev);
  return stale;
}

// ---- audio thread ------------------------------------------------------------

void IrHandover::Poll(const IrJobInputs& want, int frames) {
  mAudioPolls.store(mAudioPolls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  Install();
  if (mRetryLeft.load(std::memory_order_relaxed) > 0) mRetryLeft.fetch_sub(frames, std::memory_order_relaxed);
  int prev = kIdle;
  if (!Claim(prev, false)) return;  // computing, or the worker compares: next call
  if (Wants(want, prev))
    Launch(want);
  else
    Release(prev);
}

void IrHandover::Install() {
  if (!mRetiring.Empty() && mRetiring.Done()) RetireToGraveyard();
  if (mSlot.load(std::memory_order_acquire) != kReady) return;
  if (mRetiring.Empty()) {
    int ready = kReady;
    // Fails only when the worker has just claimed a result that the
    // parameters no longer ask for, to replace it.
    if (!mSlot.compare_exchange_strong(ready, kInstalling, std::memory_order_acq_rel)) return;
    Swap();
    Release(kIdle);
  } else if (!mRetiring.Fading()) {
    // The pair still rings: fade it out quickly, then swap.
    mRetiring.StartFade(int32_t(std::lround(kShortFadeSeconds * mSampleRate)));
  }
}

void IrHandover::Swap() {
  // The outgoing pair keeps ringing on the input it has heard.
  mRetiring.Start(std::move(mFront));
  mFront.engines = std::move(mBack.engines);
  mFront.irLength = mBack.irLength;
  mFront.ringLength = mBack.ringLength;
  mFrontInputs = mBackInputs;
  mHasFront = true;
  mFrontLength.store(mFront.irLength, std::memory_order_relaxed);
  mBack.irLength = 0;
  mBack.ringLength = 0;
  mSwaps.fetch_add(1, std::memory_order_relaxed);
}

void IrHandover::RetireToGraveyard() {
  if (mGraveyardFull.load(std::memory_order_acquire)) return;  // the worker collects within a poll
  mGraveyard = mRetiring.Take();                               // the graveyard is empty: nothing is freed here
  mGraveyardFull.store(true, std::memory_order_release);
}

void IrHandover::Convolve(const float* const in[2], float* const out[2], int32_t frames) {
  const size_t n = size_t(frames);
  Engine* left = mFront.engines[0].get();
  Engine* right = mFront.engines[1].get();
  if (left && right) {
    Engine::ProcessPair(*left, *right, in[0], in[1], out[0], out[1], frames);
  } else {
    for (int ch = 0; ch < 2; ++ch) {
      if (Engine* e = mFront.engines[size_t(ch)].get())
        e->Process(in[ch], out[ch], frames);
      else
        std::copy(in[ch], in[ch] + n, out[ch]);
    }
  }
  mRetiring.AddTo(out, frames);
}

// ---- offline rendering ---------------------------------------------------------

void IrHandover::ComputePendingNow(const IrJobInputs& want) {
  Install();
  if (mSlot.load(std::memory_order_acquire) == kReady) return;  // the swap comes first (a fade runs)
  const int prev = Hold();
  if (prev == kReady || !Wants(want, prev)) {
    Release(prev);
    Install();
    return;
  }
  try {
    mJob(want, mBack);
    mBackInputs = want;
    mFailed = false;
    Release(kReady);
  } catch (...) {
    // The response in use stays; a change tries again.
    mBack.Clear();
    RecordFailure(want);
    Release(kIdle);
  }
  Install();
}

// ---- worker thread ---------------------------------------------------------------

void IrHandover::RunWorkerJob() {
  CollectGraveyard();
  const IrJobInputs inputs = mLaunchInputs;
  try {
    mJob(inputs, mBack);
    mBackInputs = inputs;
    // Last: the audio thread touches back only once it sees this.
    Release(kReady);
  } catch (...) {
    // Out of memory (or threads): the response in use keeps sounding, and
    // the same inputs are tried again after the back-off.
    mBack.Clear();
    RecordFailure(inputs);
    Release(kIdle);
  }
}

void IrHandover::RunChores() {
  CollectGraveyard();
  LaunchIfIdle();
  if (mChores) mChores();
}

void IrHandover::CollectGraveyard() {
  if (!mGraveyardFull.load(std::memory_order_acquire)) return;
  mGraveyard.Clear();
  mGraveyardFull.store(false, std::memory_order_release);
}

// The watch over a host that stopped calling: a difference between what the
// parameters ask for and the newest response that has stood for
// kIdleLaunchDelay without a callback in between is launched from here. A
// result waiting for its swap that the parameters no longer ask for is
// replaced (the audio thread would swap it in only to launch again).
void IrHandover::LaunchIfIdle() {
  if (!mWanted) return;
  const Clock::time_point now = Clock::now();
  const Clock::duration sinceTick = mLastTick == Clock::time_point{} ? Clock::duration{} : now - mLastTick;
  mLastTick = now;
  const uint64_t polls = mAudioPolls.load(std::memory_order_relaxed);
  if (polls != mSeenPolls) {
    mSeenPolls = polls;
    mStaleSince.reset();  // the audio thread launches for itself
    mQuietTime = {};
    return;
  }
  mQuietTime += sinceTick;  // counts down a failure's back-off, as callbacks would
  IrJobInputs want;
  if (!mWanted(want)) return;  // a state is being published: next time
  int prev = kIdle;
  if (!Claim(prev, true)) return;
  if (!mHasFront) {
    // Nothing was computed yet: the host has not set up, and a response
    // for a guessed rate would only be thrown away by the set-up's.
    Release(prev);
    return;
  }
  want.sampleRate = mSampleRate;
  want.blockSize = mBlockSize;
  if (mRetryLeft.load(std::memory_order_relaxed) > 0)
    mRetryLeft.fetch_sub(int64_t(std::chrono::duration<double>(mQuietTime).count() * mSampleRate),
                         std::memory_order_relaxed);
  mQuietTime = {};
  if (!Wants(want, prev)) {
    mStaleSince.reset();
    Release(prev);
    return;
  }
  if (!mStaleSince) mStaleSince = now;
  if (now - *mStaleSince < kIdleLaunchDelay) {
    Release(prev);
    return;
  }
  mStaleSince.reset();
  Launch(want);
}

}  // namespace olvenna
