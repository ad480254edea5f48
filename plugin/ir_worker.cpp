/*
 * Loops on one thread: chores first, then the launch flag, then either the job or a wait of at
 * most one poll interval. The mutex guards the state changes that WaitIdle checks and is released
 * while a chore or job runs.
 */
#include "plugin/ir_worker.h"

#include <utility>

namespace olvenna {

IrWorker::IrWorker(std::function<void()> job, std::function<void()> chores)
    : mJob(std::move(job)), mChores(std::move(chores)), mThread([this] { Run(); }) {}

IrWorker::~IrWorker() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop.store(true);
  }
  mChanged.notify_all();
  mThread.join();
}

void IrWorker::WaitIdle() {
  std::unique_lock<std::mutex> lock(mMutex);
  // A launch raised without a notification is picked up by the poll; the
  // timeout covers it the same way.
  while (mLaunch.load() || mRunning.load() || mInChores.load()) mChanged.wait_for(lock, kPollInterval);
}

void IrWorker::Run() {
  std::unique_lock<std::mutex> lock(mMutex);
  while (!mStop.load()) {
    if (mChores) {
      mInChores.store(true);
      lock.unlock();
      mChores();
      lock.lock();
      mInChores.store(false);
    }
    if (mLaunch.load(std::memory_order_acquire)) {
      mRunning.store(true);
      // Lowered before the job runs, so a launch raised during the job survives and gets its own
      // run; several raised before this point merge into one.
      mLaunch.store(false, std::memory_order_relaxed);
      mJobsStarted.fetch_add(1, std::memory_order_acq_rel);
      lock.unlock();
      mJob();
      lock.lock();
      mRunning.store(false);
      mChanged.notify_all();
      continue;
    }
    mChanged.notify_all();
    mChanged.wait_for(lock, kPollInterval);
  }
}

}  // namespace olvenna
