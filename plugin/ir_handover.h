#pragma once
// The hand-over of impulse responses from the computation to the audio path.
//
// Four places hold a pair of engines (left, right):
// - front:     the pair the audio path convolves new input with;
// - back:      the pair the worker fills; ready once the worker says so;
// - retiring:  the pair that was in front before the last swap. It hears
//              silence from the swap on and rings out the reverb of the
//              input it already received, so a swap never cuts a tail;
// - graveyard: a pair the audio path is done with, destroyed by the worker
//              (destroying engines frees memory, which the audio thread must
//              not do).
// A finished result is swapped in at the next callback, before a newer
// change is launched, so the sound follows automation with a lag of one
// computation plus one block. At most one pair retires at a time: when a
// result is ready while the previous pair still rings, that pair first
// fades out over kShortFadeSeconds and the swap follows.
//
// Threads: Poll, Convolve and Advance run on the audio thread under the
// plug-in mutex and are real-time safe. The worker thread runs the job into
// `back` and empties the graveyard; it reports through atomics written last
// (release) and read first (acquire). Everything else is [main-thread] with
// the plug-in mutex held, while the host does not process.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/aligned_vector.h"
#include "plugin/ir_worker.h"
#include "synth/ir_job.h"

namespace olvenna {

// Two engines built from one response; both null when no room is enabled
// (the audio path then passes the input through).
struct EnginePair {
  EngineList engines;
  int32_t irLength = 0;    // samples of the response; 0 for an empty pair
  int64_t ringLength = 0;  // samples after its last input until its output is exactly zero

  bool Empty() const { return irLength == 0; }
  void Clear() {
    for (auto& e : engines) e.reset();
    irLength = 0;
    ringLength = 0;
  }
};

class IrHandover {
 public:
  // Fills the pair (emptied first) for these inputs; throws when it cannot.
  using Job = std::function<void(const IrJobInputs&, EnginePair&)>;

  // A swap while the previous pair still rings out fades that pair over
  // this time first: long enough to be click-free, short next to a
  // computation.
  static constexpr double kShortFadeSeconds = 0.02;
  // After a failed computation, the next attempt waits for a change or
  // this long, whichever comes first.
  static constexpr double kRetrySeconds = 1.0;

  // [main-thread] Starts the worker thread.
  explicit IrHandover(Job job);
  // [main-thread] Waits for a running computation, then frees everything.
  ~IrHandover();
  IrHandover(const IrHandover&) = delete;
  IrHandover& operator=(const IrHandover&) = delete;

  // ---- off the audio thread (plug-in mutex held, host not processing) -----
  // Sizes the audio path's buffers for blocks of `blockSize` at `sampleRate`
  // with no response in front yet (the audio path is silent until one is
  // computed). Before any computation only; the worker is idle.
  void Prepare(int sampleRate, int blockSize);
  // Waits for the worker, computes `inputs` synchronously and puts the result
  // in front; a pending result and a retiring pair are dropped. On failure
  // (the job throws) nothing changes and the exception propagates.
  void ComputeNow(const IrJobInputs& inputs);
  // Clears the signal memory of the pair in front and drops a retiring pair.
  void Reset();
  // Waits for the worker and swaps a finished result in at once, dropping a
  // pair that still rings (its fade needs audio to run); for callers that
  // do not process audio.
  void InstallNow();
  // Blocks until no computation is pending or running.
  void WaitIdle() { mWorker.WaitIdle(); }
  // Whether a finished result still waits for its swap.
  bool ResultPending() const { return mBackReady.load(std::memory_order_acquire); }

  // ---- audio thread, real-time ---------------------------------------------
  // Once per callback, before any block: swaps in a finished result (or
  // starts the fade that lets it in), then launches a computation when
  // `stale` is set and the worker is free; returns whether it launched, and
  // the caller then clears its stale mark. `capture` gives the newest inputs
  // and is called only for a launch. `frames` is the callback's length, for
  // the retry back-off.
  template <typename Capture>
  bool Poll(bool stale, int frames, Capture&& capture) {
    Install();
    if (!CanLaunch(stale, frames)) return false;
    mLaunchInputs = capture();
    Launch();
    return true;
  }
  // Convolves one block of each channel with the pair in front and adds what
  // the retiring pair still rings. `in` and `out` hold blockSize samples; a
  // null engine copies its input.
  void Convolve(const float* const in[2], float* const out[2]);
  // A block the caller skipped because input and every memory are silent:
  // the retiring pair (silent too) moves on as if it had run.
  void AdvanceSilent() {
    if (mRetiring.Empty()) return;
    mRingOutLeft -= mBlockSize;
    if (mFadeLength > 0) mFadePos += mBlockSize;
  }
  // Offline rendering, where the host waits for every block and results
  // must not depend on the worker's timing: swaps in a finished result (or
  // lets its fade run) without launching anything ...
  void InstallOnly() { Install(); }
  // ... and computes `inputs` now into the back pair, which InstallOnly then
  // swaps in like a worker result. Allocates; not real-time.
  void ComputePendingNow(const IrJobInputs& inputs);

  // ---- observation ----------------------------------------------------------
  // [any-thread] Computations started on the worker thread so far.
  int ComputationsStarted() const { return mWorker.JobsStarted(); }
  // [main-thread] Computations run synchronously (ComputeNow) so far.
  int SynchronousComputations() const { return mSynchronous; }
  // [any-thread] The length of the response in front.
  int32_t FrontIrLength() const { return mFrontLength.load(std::memory_order_relaxed); }
  // [audio-thread] Whether a response was ever put in front (none before
  // the first computation: nothing is computed before the host sets up).
  bool HasResponse() const { return !mFront.Empty(); }
  // [audio-thread] How long the pair in front still sounds after its input
  // falls silent: the response plus the rounding spill of its largest
  // transform.
  int64_t FrontRingLength() const { return mFront.ringLength; }
  bool Retiring() const { return !mRetiring.Empty(); }
  // Results swapped in on the audio path so far.
  int Swaps() const { return mSwaps; }
  // Whether the last computation failed and a retry is due.
  bool RetryPending() const { return mRetryPending; }

 private:
  void Install();
  bool CanLaunch(bool stale, int frames);
  void Launch();
  void Swap();
  void RetireToGraveyard();
  void RunWorkerJob();
  // Worker thread only (its chores and the start of every job).
  void CollectGraveyard();

  Job mJob;
  EnginePair mFront;
  EnginePair mBack;      // the worker's while it runs
  EnginePair mRetiring;
  EnginePair mGraveyard;  // the worker's when mGraveyardFull is set
  int32_t mBlockSize = 0;
  int mSampleRate = 44100;

  // Retiring pair: blocks it still rings, and the short fade when one runs.
  int64_t mRingOutLeft = 0;  // samples
  int32_t mFadeLength = 0;   // samples of the short fade; 0 when none runs
  int32_t mFadePos = 0;
  AlignedVector<float> mSilence;      // blockSize zeros: the retiring pair's input
  AlignedVector<float> mRetiringOut;  // one block of each channel of the retiring pair
  AlignedVector<float> mFadeGain;     // one block of gains

  int mSwaps = 0;
  int mSynchronous = 0;
  bool mRetryPending = false;
  int64_t mRetryCountdown = 0;  // samples

  IrJobInputs mLaunchInputs;  // written by the audio thread before a launch
  std::atomic<int32_t> mFrontLength{0};  // mFront.irLength, for other threads
  std::atomic<bool> mWorkerIdle{true};
  std::atomic<bool> mBackReady{false};
  std::atomic<bool> mJobFailed{false};
  std::atomic<bool> mGraveyardFull{false};
  IrWorker mWorker;  // last: stopped first
};

}  // namespace olvenna
