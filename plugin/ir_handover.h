#pragma once
// The hand-over of impulse responses from the computation to the audio path.
//
// Four places hold a pair of engines (left, right):
// - front:     the pair the audio path convolves new input with;
// - back:      the pair the worker fills; ready once the worker says so;
// - retiring:  the pair that was in front before the last swap, ringing
//              out the reverb of the input it already received, so a swap
//              never cuts a tail (RetiringPair);
// - graveyard: a pair the audio path is done with, destroyed by the worker
//              (destroying engines frees memory, which the audio thread must
//              not do).
// A finished result is swapped in at the next callback, before a newer
// change is launched, so the sound follows automation with a lag of one
// computation, up to the next callback. At most one pair retires at a time: when a
// result is ready while the previous pair still rings, that pair first
// fades out over kShortFadeSeconds and the swap follows.
//
// Who launches a computation, for the response the parameters ask for when
// it differs from the newest one (the running computation's, else the
// finished one waiting for its swap, else the one in front):
// - the audio thread, at the start of every callback (Poll);
// - the worker itself, in its chores, once the audio thread has not polled
//   for kIdleLaunchDelay while the difference stood: a host that stops
//   calling process (transport stopped, silent track suspended) still gets
//   every change computed, and the audio thread swaps the result in at its
//   next call, as always. Not before the first response: until the host
//   has set up, there is no rate to compute for. Nor while the host renders
//   offline (Wanted says no): a bounce computes each change in the call that
//   follows it (ComputePendingNow), and a launch of the worker's own while
//   the host pauses between calls (or its replacing a result that waits for
//   its swap) would make the bounce depend on the host's timing;
// - the processing set-up and activation (Settle), which wait for a running
//   computation and use its result when it is the response they need, and
//   compute synchronously otherwise.
// Whoever launches first holds the slot (below) while it compares and
// launches, so no response is computed twice.
//
// The slot: one atomic state says who owns `back` and the bookkeeping of
// launches (the inputs of back, of the launch, of a failure):
//   idle       nobody; a launcher may claim it
//   claimed    a launcher compares (a few microseconds)
//   running    the worker computes into back
//   ready      back holds a finished result; the audio thread swaps it in
//   installing the audio thread swaps
//   held       the set-up, activation or an offline computation owns front
//              and back (the audio callback is excluded by then)
// Every change of owner is a release store or exchange, every look an
// acquire load. The audio thread only tries (compare-exchange), never waits.
//
// Threads: tags of framework/thread_contract.h beside each call.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/default_setup.h"
#include "framework/thread_contract.h"
#include "plugin/engine_pair.h"
#include "plugin/ir_worker.h"
#include "plugin/retiring_pair.h"
#include "synth/ir_job.h"

namespace olvenna {

class IrHandover {
 public:
  // Fills the pair (emptied first) for these inputs; throws when it cannot.
  // Runs on the worker, or on the thread of ComputeNow, Settle and the
  // offline ComputePendingNow.
  using Job = std::function<void(const IrJobInputs&, EnginePair&)>;
  // [worker-thread] The shaping values the parameters ask for now (sample
  // rate and block size are the hand-over's own); false when they could not
  // be read whole this time, or when the worker is not to launch by itself
  // (the host renders offline). Must not wait.
  using Wanted = std::function<bool(IrJobInputs&)>;

  // A swap while the previous pair still rings out fades that pair over
  // this time first: long enough to be click-free, short next to a
  // computation.
  static constexpr double kShortFadeSeconds = 0.02;
  // After a failed computation, the next attempt waits for a change or
  // this long, whichever comes first.
  static constexpr double kRetrySeconds = 1.0;
  // The worker launches a change itself once the audio thread has not
  // polled for this long: longer than any host's callback period, short
  // next to the computation the user waits for.
  static constexpr std::chrono::milliseconds kIdleLaunchDelay{50};

  // [construction, allocates] Starts the worker thread. Without `wanted`
  // the worker never launches by itself. `chores` (may be empty) runs on the
  // worker every few milliseconds, between computations.
  explicit IrHandover(Job job, Wanted wanted = {}, std::function<void()> chores = {});
  // [main-thread & !processing, blocks] Waits for a running computation,
  // then frees everything.
  ~IrHandover();
  IrHandover(const IrHandover&) = delete;
  IrHandover& operator=(const IrHandover&) = delete;

  // ---- [main-thread & !processing] (the audio callback is excluded) ---------
  // [allocates] Sizes the audio path's buffers for blocks of `blockSize` at
  // `sampleRate` with no response in front yet (the audio path is silent
  // until one is computed). Before any computation only.
  void Prepare(int sampleRate, int blockSize);
  // [blocks, allocates] Waits for the worker, computes `inputs` on this
  // thread and puts the result in front, at their sample rate and block
  // size; a pending result and a retiring pair are dropped. On failure (the
  // job throws) nothing changes and the exception propagates.
  void ComputeNow(const IrJobInputs& inputs);
  // [blocks, allocates] Puts the response for `inputs` in front: the one in
  // front if it is that one; else a finished or running computation's if it
  // is (waited for); else computes it here as ComputeNow does. A result
  // waiting for its swap that is not that response is dropped.
  void Settle(const IrJobInputs& inputs);
  // [blocks, allocates] For callers without audio (tools): launches
  // `inputs` on the worker unless it is the newest response or backs off
  // after a failure, waits, and puts the newest result in front.
  void Complete(const IrJobInputs& inputs);
  // [allocates] Clears the signal memory of the pair in front and drops a
  // retiring pair.
  void Reset();

  // ---- [main-thread] ---------------------------------------------------------
  // [blocks] Returns once no computation is pending or running and no chore
  // is under way.
  void WaitIdle() { mWorker.WaitIdle(); }
  // [blocks] Whether `inputs` differ from the newest response (made, being
  // made, or waiting for its swap).
  bool Stale(const IrJobInputs& inputs);

  // ---- [audio-thread & processing] -------------------------------------------
  // Once per callback, before any block: swaps in a finished result (or
  // starts the fade that lets it in), then launches `want` when it differs
  // from the newest response and the worker is free. `frames` is the
  // callback's length, for the retry back-off.
  void Poll(const IrJobInputs& want, int frames);
  // Convolves `frames` (at most blockSize) samples of each channel with the
  // pair in front, with no latency, and adds what the retiring pair still
  // rings; a null engine copies its input.
  void Convolve(const float* const in[2], float* const out[2], int32_t frames);
  // Frames the caller skipped because input and every memory are silent:
  // the retiring pair (silent too) moves on as if it had run.
  void AdvanceSilent(int32_t frames) { mRetiring.AdvanceSilent(frames); }
  // [audio-thread & processing, blocks, allocates] Offline rendering, where
  // the host waits for every block and results must not depend on the
  // worker's timing: swaps in a finished result (or lets its fade run) and,
  // when none waits, computes `want` now if it differs from the newest
  // response (waiting for a running computation first), to be swapped in
  // like a worker result.
  void ComputePendingNow(const IrJobInputs& want);

  // ---- observation -------------------------------------------------------------
  // [any-thread] Computations started on the worker thread so far.
  int ComputationsStarted() const { return mWorker.JobsStarted(); }
  // [main-thread] Computations run on the calling thread (set-up,
  // activation) so far.
  int SynchronousComputations() const { return mSynchronous; }
  // [audio-thread & processing] Whether a response was ever put in front
  // (none before the first computation: nothing is computed before the host
  // sets up).
  bool HasResponse() const { return !mFront.Empty(); }
  // [any-thread] The length of the response in front.
  int32_t FrontIrLength() const { return mFrontLength.load(std::memory_order_relaxed); }
  // [any-thread] Results swapped in so far.
  int Swaps() const { return mSwaps.load(std::memory_order_relaxed); }
  // [any-thread] Whether a finished result waits for its swap.
  bool ResultPending() const { return mSlot.load(std::memory_order_acquire) == kReady; }
  // [audio-thread & processing] How long the pair in front still sounds
  // after its input falls silent: the response plus the rounding spill of
  // its largest transform.
  int64_t FrontRingLength() const { return mFront.ringLength; }
  bool Retiring() const { return !mRetiring.Empty(); }

 private:
  enum Slot : int { kIdle, kClaimed, kRunning, kReady, kInstalling, kHeld };
  using Clock = std::chrono::steady_clock;

  // Takes an idle (or, with allowReady, a ready) slot without waiting;
  // `prev` is what to give back.
  bool Claim(int& prev, bool allowReady);
  void Release(int prev) { mSlot.store(prev, std::memory_order_release); }
  // Waits until the slot is idle or ready and holds it; returns which.
  int Hold();
  // With the slot claimed or held: whether `want` asks for a computation.
  bool Wants(const IrJobInputs& want, int prev) const;
  bool Newest(const IrJobInputs& want, int prev) const;
  // With the slot claimed or held: hands it to the worker for `want`.
  void Launch(const IrJobInputs& want);
  // With the slot held: computes `inputs` here into front (ComputeNow).
  void ComputeHeld(const IrJobInputs& inputs, int prev);
  // With the slot held and ready: back goes in front at once, nothing
  // rings out (no audio runs to fade it).
  void InstallHeld();
  void RecordFailure(const IrJobInputs& inputs);
  void Install();
  void Swap();
  void RetireToGraveyard();
  // Worker thread: the job, and the chores between jobs.
  void RunWorkerJob();
  void RunChores();
  void CollectGraveyard();
  void LaunchIfIdle();

  Job mJob;
  Wanted mWanted;
  std::function<void()> mChores;

  // Owned by the audio thread (and by the slot's holder while held).
  EnginePair mFront;
  RetiringPair mRetiring;

  // Owned through the slot.
  std::atomic<int> mSlot{kIdle};
  EnginePair mBack;
  IrJobInputs mBackInputs;    // what back holds, when ready
  IrJobInputs mLaunchInputs;  // what the worker computes, when running
  IrJobInputs mFrontInputs;   // what front holds, when mHasFront
  bool mHasFront = false;
  bool mFailed = false;  // the last computation, for mFailedInputs, failed
  IrJobInputs mFailedInputs;
  int32_t mBlockSize = 0;  // the set-up of front (written while held)
  int mSampleRate = kDefaultSampleRate;
  int mSynchronous = 0;  // computations run by ComputeNow and Settle

  // The worker's destruction duty, handed over by the audio thread.
  EnginePair mGraveyard;
  std::atomic<bool> mGraveyardFull{false};

  // Samples to wait before the same failed inputs are tried again; counted
  // down by the callbacks, and by the worker while no callback comes.
  std::atomic<int64_t> mRetryLeft{0};
  std::atomic<uint64_t> mAudioPolls{0};  // written by the audio thread only
  std::atomic<int32_t> mFrontLength{0};  // mFront.irLength, for other threads
  std::atomic<int> mSwaps{0};

  // The worker's watch (worker thread only).
  uint64_t mSeenPolls = 0;
  Clock::time_point mLastTick{};
  Clock::duration mQuietTime{};  // without a callback, since the last count-down
  std::optional<Clock::time_point> mStaleSince;

  IrWorker mWorker;  // last: stopped first
};

}  // namespace olvenna
