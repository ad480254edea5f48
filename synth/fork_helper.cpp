/*
 * Runs offered tasks on one extra thread. Under the mutex, either Loop takes a queued task or
 * Finish withdraws it and runs it on the caller, never both. One condition variable announces
 * offers, completions and the stop.
 */
#include "synth/fork_helper.h"

#include <algorithm>

#include "engine/denormal_guard.h"

namespace olvenna::decay {

ForkHelper::ForkHelper() : mThread([this] { Loop(); }) {}

ForkHelper::~ForkHelper() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
  }
  mWake.notify_all();
  mThread.join();
}

void ForkHelper::Offer(Task& task) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mOffered.push_back(&task);
  }
  mWake.notify_all();
}

void ForkHelper::Finish(Task& task) {
  {
    std::unique_lock<std::mutex> lock(mMutex);
    if (task.taken) {
      mWake.wait(lock, [&] { return task.done; });
      if (task.error) std::rethrow_exception(task.error);
      return;
    }
    mOffered.erase(std::find(mOffered.begin(), mOffered.end(), &task));
  }
  task.run(task.arg);
}

void ForkHelper::Loop() {
  const DenormalGuard flush;
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    mWake.wait(lock, [&] { return mStop || !mOffered.empty(); });
    // A stop alone does not end the loop: tasks still on offer run first.
    if (mOffered.empty()) return;
    Task* task = mOffered.front();
    mOffered.erase(mOffered.begin());
    task->taken = true;
    lock.unlock();
    try {
      task->run(task->arg);
    } catch (...) {
      task->error = std::current_exception();
    }
    lock.lock();
    // Once the lock is released after this, Finish can return and the task may go out of scope, so
    // error is stored beforehand.
    task->done = true;
    mWake.notify_all();
  }
}

void Signal::Set(bool ok) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mRaised = true;
    mOk = ok;
  }
  mWake.notify_all();
}

bool Signal::Wait() {
  std::unique_lock<std::mutex> lock(mMutex);
  // A Set that came before this call still counts, because mRaised stays true.
  mWake.wait(lock, [&] { return mRaised; });
  return mOk;
}

}  // namespace olvenna::decay
