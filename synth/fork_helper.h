#pragma once
// The helper thread of one decay computation and the flag its two threads
// meet at. Threads: a ForkHelper belongs to the one thread that created it,
// which alone hands it tasks and waits for them; a Signal is raised by one
// thread and waited for by another.

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>

namespace olvenna::decay {

// A helper thread for one call. The caller hands it one task at a time, and
// only when it is idle; otherwise the caller runs the task itself. Tasks only
// write memory that nothing else touches until they are waited for, and
// compute the same arithmetic wherever they run, so which thread runs a task
// never changes a result.
class ForkHelper {
 public:
  struct Task {
    void (*run)(void*) = nullptr;
    void* arg = nullptr;
    bool handedOver = false;
    bool done = false;
    std::exception_ptr error;
  };

  ForkHelper();
  ~ForkHelper();
  ForkHelper(const ForkHelper&) = delete;
  ForkHelper& operator=(const ForkHelper&) = delete;

  // Starts `task` on the helper when it is idle, else runs it right here.
  void Start(Task& task);

  // Returns once `task` has finished; rethrows what it threw on the helper.
  void Wait(Task& task);

 private:
  void Loop();

  std::mutex mMutex;
  std::condition_variable mWake;
  Task* mPending = nullptr;
  bool mBusy = false;
  bool mStop = false;
  std::thread mThread;  // last: starts once everything above exists
};

// Runs `f` on the helper (when there is one and it is idle) and `g` here, and
// returns when both are done.
template <typename F, typename G>
void RunBoth(ForkHelper* helper, F&& f, G&& g) {
  if (!helper) {
    f();
    g();
    return;
  }
  using Fn = std::remove_reference_t<F>;
  ForkHelper::Task task;
  task.run = [](void* p) { (*static_cast<Fn*>(p))(); };
  task.arg = &f;
  helper->Start(task);
  try {
    g();
  } catch (...) {
    helper->Wait(task);
    throw;
  }
  helper->Wait(task);
}

// A flag that one thread raises once and another waits for, carrying whether
// the work before it succeeded.
class Signal {
 public:
  void Set(bool ok);
  bool Wait();

 private:
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mRaised = false;
  bool mOk = false;
};

}  // namespace olvenna::decay
