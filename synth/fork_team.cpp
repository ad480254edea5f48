#include "synth/fork_team.h"

#include <algorithm>

#include "engine/denormal_guard.h"

namespace olvenna {

ForkTeam::ForkTeam(int helpers) {
  // Room for every task a recursion keeps on offer at once, so that offering
  // allocates nothing (a helper's first allocation ties it to a heap arena
  // of its own).
  mOffered.reserve(kOfferedReserve);
  try {
    AddHelpers(std::max(helpers, 1));
  } catch (...) {
    StopHelpers();
    throw;
  }
}

void ForkTeam::AddHelpers(int count) {
  mThreads.reserve(mThreads.size() + static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const int member = Helpers() + 1;
    mThreads.emplace_back([this, member] { Loop(member); });
  }
}

ForkTeam::~ForkTeam() { StopHelpers(); }

void ForkTeam::StopHelpers() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
  }
  mWake.notify_all();
  for (std::thread& t : mThreads) t.join();
}

void ForkTeam::Offer(Task& task) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mOffered.push_back(&task);
  }
  mWake.notify_all();
}

ForkTeam::Task* ForkTeam::TakeFor(int member) {
  const auto it = std::find_if(mOffered.begin(), mOffered.end(),
                               [member](const Task* t) { return (t->members >> member) & 1u; });
  if (it == mOffered.end()) return nullptr;
  Task* task = *it;
  mOffered.erase(it);
  task->taken = true;
  return task;
}

void ForkTeam::Run(Task& task, int member, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  try {
    task.run(task.arg, member);
  } catch (...) {
    task.error = std::current_exception();
  }
  lock.lock();
  task.done = true;
  mWake.notify_all();
}

void ForkTeam::Finish(Task& task, int member) {
  std::unique_lock<std::mutex> lock(mMutex);
  if (!task.taken) {
    mOffered.erase(std::find(mOffered.begin(), mOffered.end(), &task));
    lock.unlock();
    task.run(task.arg, member);
    return;
  }
  // Taken: whatever else waits for a thread is run here meanwhile (tasks
  // only wait for the tasks they offered, so this always ends).
  while (!task.done) {
    if (Task* other = TakeFor(member))
      Run(*other, member, lock);
    else
      mWake.wait(lock);
  }
  if (task.error) std::rethrow_exception(task.error);
}

void ForkTeam::Loop(int member) {
  const DenormalGuard flush;
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    Task* task = nullptr;
    mWake.wait(lock, [&] { return mStop || (task = TakeFor(member)) != nullptr; });
    if (!task) return;
    Run(*task, member, lock);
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

}  // namespace olvenna
