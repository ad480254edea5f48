#pragma once
// The helper threads of one computation (the decay's blocks, the set-up of a
// job's engines beside its spectra) and the flag two of its threads meet at.
// Threads (tags of framework/thread_contract.h): a ForkTeam is created and
// destroyed by the thread whose call computes, member 0; its helpers,
// members 1 to Helpers(), are the [helper-thread]s of that call. Any member
// may offer tasks and finish them.

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace olvenna {

// Helper threads for one call. A member offers a task and goes on with its
// own work; whenever a helper is free it takes the oldest task on offer that
// it may run (the largest, in a recursion that halves its work at each
// level), so that no helper idles while work waits; a task nobody took is
// run by the member that offered it once its own work is done. A member
// that waits for a task another one took runs other tasks on offer
// meanwhile. Tasks only write memory that nothing else touches until they
// are finished, and compute the same arithmetic wherever they run, so which
// thread runs a task never changes a result.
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

  // [worker-thread, allocates, blocks] Starts `helpers` threads (at least
  // one); throws std::system_error when the system has none to give (the
  // threads started so far are stopped).
  explicit ForkTeam(int helpers = 1);
  // [worker-thread, blocks] Stops and joins the helpers; no task on offer.
  ~ForkTeam();
  ForkTeam(const ForkTeam&) = delete;
  ForkTeam& operator=(const ForkTeam&) = delete;

  // [worker-thread or helper-thread]
  int Helpers() const { return static_cast<int>(mThreads.size()); }
  // [worker-thread, allocates] Starts `count` more helpers, members
  // Helpers() + 1 on; from member 0, while none of its tasks is on offer or
  // running. Throws std::system_error when the system has no more threads
  // to give (the team keeps those it has).
  void AddHelpers(int count);

  // [worker-thread or helper-thread, locks] Puts `task` on offer; from a
  // member. Allocates nothing for up to kOfferedReserve tasks on offer.
  void Offer(Task& task);

  // [worker-thread or helper-thread, locks, blocks] Returns once `task` has
  // run: right here (as `member`, the caller) if no helper has taken it,
  // else once that helper has finished it; rethrows what it threw there.
  // From the member that offered it.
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

// [worker-thread or helper-thread, locks, blocks] Runs `f` and `g` and
// returns when both are done: `g` here, `f` on a helper if one takes it
// meanwhile, else here after `g`. Without a team, `f` then `g`: so `f` must
// never wait for `g`, and `g` may wait for `f` only where a helper is sure
// to be free to take it. The calling thread is team
// member `member`; `f` may take the member that runs it (an int) and is
// offered to the members in `members` only. What either throws reaches the
// caller (`g`'s failure first), once both have ended.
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
  // [worker-thread or helper-thread, locks]
  void Set(bool ok);
  // [worker-thread or helper-thread, locks, blocks] Until Set; what it said.
  bool Wait();

 private:
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mRaised = false;
  bool mOk = false;
};

}  // namespace olvenna
