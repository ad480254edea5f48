#pragma once
// A persistent thread that runs the impulse-response job, one at a time,
// and small chores in between.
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

#include "framework/thread_contract.h"

namespace olvenna {

class IrWorker {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{5};

  // [main-thread & !processing or construction, allocates] Starts the
  // thread; `job` runs on it for every launch, and `chores` (may be empty)
  // before every look at the launch flag, at least every kPollInterval:
  // work the audio thread leaves for another thread, and the watch over a
  // host that stopped calling. Chores may launch the job themselves.
  explicit IrWorker(std::function<void()> job, std::function<void()> chores = {});
  // [main-thread & !processing, blocks] Waits for a running job to end, then
  // stops the thread. A launch that has not started yet is dropped.
  ~IrWorker();
  IrWorker(const IrWorker&) = delete;
  IrWorker& operator=(const IrWorker&) = delete;

  // [any-thread] Asks for one run of the job. Everything the job reads must
  // be written before this call.
  void Launch() { mLaunch.store(true, std::memory_order_release); }
  // [main-thread, blocks] Returns once no job is pending or running and no
  // chore is under way: whatever a job or chore read before this call (a
  // display pointer since replaced, say) is no longer in use.
  void WaitIdle();
  // [any-thread] Number of jobs started so far.
  int JobsStarted() const { return mJobsStarted.load(std::memory_order_acquire); }

 private:
  void Run();

  std::function<void()> mJob;
  std::function<void()> mChores;
  std::atomic<bool> mLaunch{false};
  // Running a job / a chore. Sequentially consistent, like the loads that
  // WaitIdle makes: a caller that replaced what the job or chore reads, then
  // sees both false, knows that any later job or chore reads the new value.
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mInChores{false};
  std::atomic<bool> mStop{false};
  std::atomic<int> mJobsStarted{0};
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::thread mThread;  // last: starts once everything above exists
};

}  // namespace olvenna
