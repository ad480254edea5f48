#pragma once
// The helper threads of one computation (the decay's blocks, the set-up of a
// job's engines beside its spectra): a team, the tasks handed to it, and the
// flag two of its threads meet at.
// Threads (tags of framework/thread_contract.h): a ForkTeam is created and
// destroyed by the thread whose call computes, member 0; its helpers,
// members 1 to Helpers(), are the [helper-thread]s of that call. Any member
// may offer tasks and finish them.

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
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

// [worker-thread or helper-thread, locks, blocks] A task handed to the team
// as it is made: a helper runs it while the caller goes on, and Join returns
// once it has run (right there, as `member`, the caller, if no helper took
// it; rethrowing what it threw). Without a team it runs right away, as it is
// made. So a task may rely on whatever its caller did before forking it,
// and the caller on the task once it has joined it, and one thread alone
// runs the same schedule in the order it is written. `f` may take the
// member that runs it (an int); `members`: the members it is offered to.
// The destructor joins a task still out only on the way out of a failure,
// dropping what the task threw (the caller's own failure goes on).
template <typename F>
class ForkedTask {
 public:
  ForkedTask(ForkTeam* team, F f, int member = 0, unsigned members = ~0u)
      : mTeam(team), mMember(member), mFunction(std::move(f)) {
    if (!mTeam) {
      Call(&mFunction, member);
      return;
    }
    mTask.run = Call;
    mTask.arg = &mFunction;
    mTask.members = members;
    mTeam->Offer(mTask);
    mOut = true;
  }
  ~ForkedTask() {
    if (!mOut) return;
    try {
      mTeam->Finish(mTask, mMember);
    } catch (...) {
      // The caller's own failure is the one reported.
    }
  }
  ForkedTask(const ForkedTask&) = delete;
  ForkedTask& operator=(const ForkedTask&) = delete;

  void Join() {
    if (!mOut) return;
    mOut = false;
    mTeam->Finish(mTask, mMember);
  }

 private:
  static void Call(void* f, int member) {
    if constexpr (std::is_invocable_v<F&, int>)
      (*static_cast<F*>(f))(member);
    else
      (*static_cast<F*>(f))();
  }

  ForkTeam* mTeam;
  int mMember;
  F mFunction;
  ForkTeam::Task mTask;
  bool mOut = false;
};

// [worker-thread or helper-thread, locks, blocks] Runs `f` and `g` and
// returns when both are done: `f` forked (a ForkedTask), `g` here, then `f`
// joined. Without a team, `f` then `g`. What either throws reaches the
// caller once both have ended, `g`'s failure first.
template <typename F, typename G>
void RunBoth(ForkTeam* team, F&& f, G&& g, int member = 0, unsigned members = ~0u) {
  ForkedTask task(team, std::forward<F>(f), member, members);
  g();
  task.Join();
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
