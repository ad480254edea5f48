#pragma once
// A persistent thread that runs the impulse-response job, one at a time.
//
// Launch() is called from the audio thread, so it must not make a system
// call: it only raises an atomic flag (release). The worker notices the flag
// within kPollInterval; that wait is small next to the job itself, which
// takes tenths of a second. Starting a thread per job, or waking one through
// the kernel, would not be real-time safe.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace olvenna {

class IrWorker {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{5};

  // [main-thread] Starts the thread; `job` runs on it for every launch, and
  // `chores` (may be empty) before every look at the launch flag, at least
  // every kPollInterval: work the audio thread leaves for another thread.
  explicit IrWorker(std::function<void()> job, std::function<void()> chores = {});
  // [main-thread] Waits for a running job to end, then stops the thread. A
  // launch that has not started yet is dropped.
  ~IrWorker();
  IrWorker(const IrWorker&) = delete;
  IrWorker& operator=(const IrWorker&) = delete;

  // [audio-thread, real-time] Asks for one run of the job. Everything the
  // job reads must be written before this call.
  void Launch() { mLaunch.store(true, std::memory_order_release); }
  // [main-thread] Blocks until no job is pending or running.
  void WaitIdle();
  // [any-thread] Number of jobs started so far.
  int JobsStarted() const { return mJobsStarted.load(std::memory_order_acquire); }

 private:
  void Run();

  std::function<void()> mJob;
  std::function<void()> mChores;
  std::atomic<bool> mLaunch{false};
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mStop{false};
  std::atomic<int> mJobsStarted{0};
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::thread mThread;  // last: starts once everything above exists
};

}  // namespace olvenna
