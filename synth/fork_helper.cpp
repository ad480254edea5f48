#include "synth/fork_helper.h"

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

void ForkHelper::Start(Task& task) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPending == nullptr && !mBusy) {
      task.handedOver = true;
      mPending = &task;
    }
  }
  if (task.handedOver)
    mWake.notify_all();
  else
    task.run(task.arg);
}

void ForkHelper::Wait(Task& task) {
  if (!task.handedOver) return;
  std::unique_lock<std::mutex> lock(mMutex);
  mWake.wait(lock, [&] { return task.done; });
  if (task.error) std::rethrow_exception(task.error);
}

void ForkHelper::Loop() {
  const DenormalGuard flush;
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    mWake.wait(lock, [&] { return mStop || mPending != nullptr; });
    if (mPending == nullptr) return;
    Task* task = mPending;
    mPending = nullptr;
    mBusy = true;
    lock.unlock();
    try {
      task->run(task->arg);
    } catch (...) {
      task->error = std::current_exception();
    }
    lock.lock();
    mBusy = false;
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
  mWake.wait(lock, [&] { return mRaised; });
  return mOk;
}

}  // namespace olvenna::decay
