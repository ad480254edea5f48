#pragma once
// The helper threads of one computation (a decay, the set-up of a job's
// engines) and the flag two of its threads meet at.
// Threads: a ForkTeam is created and destroyed by one thread, member 0; its
// helpers are members 1 to Helpers(). Any member may offer tasks and finish
// them. A Signal is raised by one thread and waited for by another.

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace olvenna::decay {

// Helper threads for one call. A member offers a task and goes on with its
// own work; whenever a helper is free it takes the oldest task on offer that
// it may run (the largest, in a recursion that halves its work at each
// level), and a task nobody took is run by the member that offered it once
// its own work is done. A member that waits for a task another one took
// runs other tasks on offer meanwhile. Tasks only write memory that nothing
// else touches until they are finished, and compute the same arithmetic
// wherever they run, so which thread runs a task never changes a result.
// (Handing a task over only when a helper happened to be idle at that moment
// left it idle for most of a long decay.)
class ForkTeam {
 public:
  struct Task {
    // Runs the task on member `member` (0 to Helpers()).
    void (*run)(void* arg, int member) = nullptr;
    void* arg = nullptr;
    // Bit i set: member i may run it (when the members differ in what they
    // have at hand). The member that offers it runs it when nobody took it.
    unsigned members = ~0u;
    bool taken = false;
    bool done = false;
    std::exception_ptr error;
  };

  // Starts `helpers` threads (at least one); throws std::system_error when
  // the system has none to give (the threads started so far are stopped).
  explicit ForkTeam(int helpers = 1);
  ~ForkTeam();
  ForkTeam(const ForkTeam&) = delete;
  ForkTeam& operator=(const ForkTeam&) = delete;

  int Helpers() const { return static_cast<int>(mThreads.size()); }
  // Starts `count` more helpers, members Helpers() + 1 on; from member 0,
  // while none of its tasks is on offer or running. Throws
  // std::system_error when the system has no more threads to give (the
  // team keeps those it has).
  void AddHelpers(int count);

  // Puts `task` on offer; from a member.
  void Offer(Task& task);

  // Returns once `task` has run: right here (as `member`, the caller) if no
  // helper has taken it, else once that helper has finished it; rethrows
  // what it threw there. From the member that offered it.
  void Finish(Task& task, int member);

 private:
  void Loop(int member);
  // Ends the helpers' loops and joins them.
  void StopHelpers();
  // With the lock held: the oldest task on offer that `member` may run,
  // taken off the list and marked taken; null when there is none.
  Task* TakeFor(int member);
  void Run(Task& task, int member, std::unique_lock<std::mutex>& lock);

  std::mutex mMutex;
  std::condition_variable mWake;
  static constexpr size_t kOfferedReserve = 256;
  std::vector<Task*> mOffered;  // oldest first
  bool mStop = false;
  std::vector<std::thread> mThreads;  // last: they start once everything above exists
};

// Runs `f` and `g` and returns when both are done: `g` here, `f` on a helper
// if one takes it meanwhile, else here after `g`. Without a team, `f` then
// `g`. The calling thread is team member `member`; `f` may take the member
// that runs it (an int) and is offered to the members in `members` only.
template <typename F, typename G>
void RunBoth(ForkTeam* team, F&& f, G&& g, int member = 0, unsigned members = ~0u) {
  using Fn = std::remove_reference_t<F>;
  constexpr bool kTakesMember = std::is_invocable_v<Fn&, int>;
  if (!team) {
    if constexpr (kTakesMember)
      f(member);
    else
      f();
    g();
    return;
  }
  ForkTeam::Task task;
  task.run = [](void* p, int runner) {
    if constexpr (kTakesMember)
      (*static_cast<Fn*>(p))(runner);
    else
      (*static_cast<Fn*>(p))();
  };
  task.arg = &f;
  task.members = members;
  team->Offer(task);
  try {
    g();
  } catch (...) {
    try {
      team->Finish(task, member);
    } catch (...) {
      // g's failure is the one reported.
    }
    throw;
  }
  team->Finish(task, member);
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
