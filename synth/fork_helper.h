#pragma once
// The helper thread of one decay computation (or of the set-up of a job's
// engines) and the flag its two threads meet at. Threads: a ForkHelper belongs to the one thread that created it,
// which alone hands it tasks and waits for them; a Signal is raised by one
// thread and waited for by another.

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace olvenna::decay {

// A helper thread for one call. The calling thread offers it tasks and goes
// on with its own work; whenever the helper is free it takes the oldest task
// on offer (the largest, in a recursion that halves its work at each
// level), and a task nobody took is run by the thread that offered it once
// its own work is done. Tasks only write memory that nothing else touches
// until they are finished, and compute the same arithmetic wherever they
// run, so which thread runs a task never changes a result. (Handing a task
// over only when the helper happened to be idle at that moment left it idle
// for most of a long decay.)
class ForkHelper {
 public:
  struct Task {
    void (*run)(void*) = nullptr;
    void* arg = nullptr;
    bool taken = false;  // by the helper
    bool done = false;
    std::exception_ptr error;
  };

  ForkHelper();
  ~ForkHelper();
  ForkHelper(const ForkHelper&) = delete;
  ForkHelper& operator=(const ForkHelper&) = delete;

  // Puts `task` on offer. Only the thread that created the helper offers.
  void Offer(Task& task);

  // Returns once `task` has run: right here if the helper has not taken it,
  // else once the helper has finished it; rethrows what it threw there.
  void Finish(Task& task);

 private:
  void Loop();

  std::mutex mMutex;
  std::condition_variable mWake;
  std::vector<Task*> mOffered;  // oldest first
  bool mStop = false;
  std::thread mThread;  // last: starts once everything above exists
};

// Runs `f` and `g` and returns when both are done: `g` here, `f` on the
// helper if it takes it meanwhile, else here after `g`. Without a helper,
// `f` then `g`.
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
  helper->Offer(task);
  try {
    g();
  } catch (...) {
    try {
      helper->Finish(task);
    } catch (...) {
      // g's failure is the one reported.
    }
    throw;
  }
  helper->Finish(task);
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
