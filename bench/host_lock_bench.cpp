#include "bench/host_lock_bench.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bench/callback_bench.h"
#include "bench/cpu_timer.h"
#include "plugin/factory_presets.h"
#include "plugin/olvenna.h"

namespace olvenna::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = kCallbackRate;
constexpr int kBlock = 64;
constexpr double kSeconds = 4.0;
constexpr double kPeriodUs = 1e6 * kBlock / kRate;
// A callback may take half the period; the rest belongs to the host and
// the other plug-ins of the chain.
constexpr double kTargetUs = kPeriodUs / 2;
// The main thread's calls alternate between two sets of shaping values
// this often, so that a computation runs now and then (as when a user
// changes a preset), not all the time.
constexpr auto kShapingInterval = std::chrono::milliseconds(250);
// Threads that keep every core busy beside the audio and main threads: one
// per core the machine reports.
int BusyThreads() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// What the main thread is doing, published before each call so that the
// audio thread can tell whom it waited for.
enum HostCall : int { kIdle, kRestoreState, kRecallPreset, kSetParam, kSaveState, kTail, kHostCallCount };
constexpr const char* kCallNames[kHostCallCount] = {"between calls",  "UnserializeState",
                                                    "RestorePreset",  "SetParameterFromNormalised (gain, mix)",
                                                    "SerializeState", "GetTailSamples"};

struct CallStats {
  long count = 0;
  double worstWallUs = 0, worstCpuUs = 0;  // elapsed (waits and descheduling included) and own work
  double worstCallbackUs = 0;              // the longest callback that began while such a call ran
};

struct Shared {
  Olvenna plug;
  std::atomic<bool> stop{false};
  std::atomic<int> current{kIdle};
};

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Times one host call on the main thread: wall and CPU.
template <typename F>
void HostCallTimed(Shared& s, HostCall which, CallStats& stats, F&& call) {
  s.current.store(which, std::memory_order_relaxed);
  const double cpu0 = ThreadCpuSeconds();
  const Clock::time_point t0 = Clock::now();
  call();
  const double wall = Us(Clock::now() - t0), cpu = (ThreadCpuSeconds() - cpu0) * 1e6;
  s.current.store(kIdle, std::memory_order_relaxed);
  ++stats.count;
  stats.worstWallUs = std::max(stats.worstWallUs, wall);
  stats.worstCpuUs = std::max(stats.worstCpuUs, cpu);
}

// Two sets of shaping values (a factory preset each), and per set two
// states that differ from the preset only in gain and mix: restoring them
// and recalling the preset change no response within a phase.
struct Phase {
  int preset = 0;
  std::array<std::vector<std::uint8_t>, 2> states;
};

std::array<Phase, 2> MakePhases() {
  std::array<Phase, 2> phases;
  const int presets[2] = {FindFactoryPreset("Default"), FindFactoryPreset("Medium-room")};
  for (int p = 0; p < 2; ++p) {
    phases[size_t(p)].preset = presets[p];
    for (int k = 0; k < 2; ++k) {
      Olvenna plug;
      plug.RestorePreset(presets[p]);
      plug.SetParameterValue(kGain, k == 0 ? -3.0 : -9.0);
      plug.SetParameterValue(kMix, k == 0 ? 0.8 : 0.6);
      plug.SerializeState(phases[size_t(p)].states[size_t(k)]);
    }
  }
  return phases;
}

// The main thread: rounds of restoring a state, recalling a preset, two
// parameter moves, reading the state and a tail query; `pause` between
// rounds (zero: back to back).
void HostLoop(Shared& s, const std::array<Phase, 2>& phases, std::chrono::microseconds pause,
              std::array<CallStats, kHostCallCount>& stats) {
  Olvenna& plug = s.plug;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  size_t phase = 0, round = 0;
  Clock::time_point nextPhase = Clock::now() + kShapingInterval;
  std::int64_t tail = 0;
  while (!s.stop.load(std::memory_order_relaxed)) {
    if (Clock::now() >= nextPhase) {
      phase ^= 1;
      nextPhase += kShapingInterval;
    }
    const Phase& p = phases[phase];
    const std::vector<std::uint8_t>& state = p.states[round++ % 2];
    HostCallTimed(s, kRestoreState, stats[kRestoreState], [&] { plug.UnserializeState(state.data(), state.size()); });
    HostCallTimed(s, kRecallPreset, stats[kRecallPreset], [&] { plug.RestorePreset(p.preset); });
    HostCallTimed(s, kSetParam, stats[kSetParam], [&] { plug.SetParameterFromNormalised(kGain, u(rng)); });
    HostCallTimed(s, kSetParam, stats[kSetParam], [&] { plug.SetParameterFromNormalised(kMix, u(rng)); });
    HostCallTimed(s, kSaveState, stats[kSaveState], [&] {
      std::vector<std::uint8_t> chunk;  // a host hands a fresh stream each time
      plug.SerializeState(chunk);
    });
    HostCallTimed(s, kTail, stats[kTail], [&] { tail += plug.GetTailSamples(); });
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  if (tail < 0) std::fputs("negative tail\n", stderr);  // the queries' results are used
}

// Keeps a core busy at normal priority until told to stop.
void BusyLoop(const std::atomic<bool>& stop) {
  volatile double x = 1.0;
  while (!stop.load(std::memory_order_relaxed))
    for (int i = 0; i < 10000; ++i) x = x * 1.0000001 + 1e-9;
}

struct Callback {
  double wallUs;   // the whole call, as the driver sees it
  double cpuUs;    // the thread's own work in it
  double waitUs;   // elapsed but not running, in a call that blocked; 0 otherwise
  bool blocked;    // the thread gave up the core inside the call (a wait)
  bool preempted;  // the kernel took the core away (another real-time thread, an interrupt)
  bool swapped;    // a computation's result was swapped in
  int during;      // the host call in progress when the callback began
};

struct Switches {
  long voluntary = 0, involuntary = 0;
};

Switches ContextSwitches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {u.ru_nvcsw, u.ru_nivcsw};
}

// The audio thread, woken every block period on an absolute clock as a
// driver would, at real-time priority.
void AudioLoop(Shared& s, size_t calls, std::vector<Callback>& out, bool& realTime, long& late) {
  sched_param sp{};
  sp.sched_priority = std::min(sched_get_priority_max(SCHED_FIFO), 10);
  realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
  const size_t span = size_t(kRate) / kBlock * kBlock;
  std::vector<double> il(span), ir(span), ol(kBlock), orr(kBlock);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  for (size_t i = 0; i < span; ++i) il[i] = u(rng), ir[i] = u(rng);
  double* outs[2] = {ol.data(), orr.data()};
  constexpr long kPeriodNs = 1000000000L * kBlock / kRate;
  int swaps = s.plug.IrSwaps();
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (size_t c = 0; c < calls; ++c) {
    next.tv_nsec += kPeriodNs;
    if (next.tv_nsec >= 1000000000L) next.tv_nsec -= 1000000000L, ++next.tv_sec;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((now.tv_sec - next.tv_sec) * 1000000000L + (now.tv_nsec - next.tv_nsec) > kPeriodNs) {
      ++late;
      next = now;  // a driver drops the periods it missed
    }
    const size_t at = c * kBlock % span;
    double* ins[2] = {il.data() + at, ir.data() + at};
    const int during = s.current.load(std::memory_order_relaxed);
    const Switches switches0 = ContextSwitches();
    const double cpu0 = ThreadCpuSeconds();
    const Clock::time_point t0 = Clock::now();
    s.plug.ProcessBlock(ins, outs, kBlock);
    const Clock::time_point t1 = Clock::now();
    const double cpuUs = (ThreadCpuSeconds() - cpu0) * 1e6;
    const Switches switches1 = ContextSwitches();
    const bool blocked = switches1.voluntary != switches0.voluntary;
    const bool preempted = switches1.involuntary != switches0.involuntary;
    const int nowSwaps = s.plug.IrSwaps();
    const double wallUs = Us(t1 - t0);
    out.push_back({wallUs, cpuUs, blocked ? std::max(0.0, wallUs - cpuUs) : 0.0, blocked, preempted,
                   nowSwaps != swaps, during});
    swaps = nowSwaps;
  }
}

struct LockRun {
  std::vector<Callback> callbacks;
  std::array<CallStats, kHostCallCount> calls{};
  bool realTime = false;
  long late = 0, swaps = 0, blocked = 0, machine = 0, overWall = 0, overCpu = 0;
  double median = 0, p999 = 0, worstWall = 0, worstCpu = 0, worstSwap = 0, worstWait = 0;
  int worstDuring = kIdle, worstWaitDuring = kIdle;
};

// Elapsed time beyond the thread's own work, without a context switch of
// its own: the virtual machine's processor was held up (hypervisor steal).
constexpr double kStallUs = 50.0;

LockRun RunOnce(const std::array<Phase, 2>& phases, std::chrono::microseconds pause) {
  LockRun r;
  Shared s;
  s.plug.PrepareToProcess(kRate, kBlock);
  s.plug.CompletePendingIr();
  const size_t calls = size_t(kSeconds * kRate / kBlock);
  r.callbacks.reserve(calls);
  std::atomic<bool> stopBusy{false};
  std::vector<std::thread> busy;
  for (int i = 0; i < BusyThreads(); ++i) busy.emplace_back([&] { BusyLoop(stopBusy); });
  std::thread audio([&] { AudioLoop(s, calls, r.callbacks, r.realTime, r.late); });
  std::thread host([&] { HostLoop(s, phases, pause, r.calls); });
  audio.join();
  s.stop.store(true);
  host.join();
  stopBusy.store(true);
  for (std::thread& t : busy) t.join();
  s.plug.WaitForIrWorker();

  std::vector<double> us;
  for (const Callback& c : r.callbacks) {
    us.push_back(c.wallUs);
    CallStats& during = r.calls[size_t(c.during)];
    during.worstCallbackUs = std::max(during.worstCallbackUs, c.wallUs);
    r.blocked += c.blocked ? 1 : 0;
    if (c.waitUs > r.worstWait) r.worstWait = c.waitUs, r.worstWaitDuring = c.during;
    if (c.swapped) {
      ++r.swaps;
      r.worstSwap = std::max(r.worstSwap, c.wallUs);
      continue;
    }
    if (c.wallUs > r.worstWall) r.worstWall = c.wallUs, r.worstDuring = c.during;
    r.worstCpu = std::max(r.worstCpu, c.cpuUs);
    r.overWall += c.wallUs > kTargetUs ? 1 : 0;
    r.overCpu += c.cpuUs > kTargetUs ? 1 : 0;
    // Elapsed but neither running nor waiting for anything of ours.
    r.machine += !c.blocked && (c.preempted || c.wallUs - c.cpuUs > kStallUs) ? 1 : 0;
  }
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    r.p999 = us[std::min(us.size() - 1, size_t(std::ceil(0.999 * double(us.size()))) - 1)];
    r.median = us[us.size() / 2];
  }
  return r;
}

}  // namespace

bool RunHostLockBench(std::string& report) {
  char line[700];
  std::snprintf(
      line, sizeof line,
      "## The audio thread beside the host's main thread (block %d, %d kHz, real-time pacing, µs per callback)\n\n",
      kBlock, kRate / 1000);
  report += line;
  report +=
      "A main thread repeats rounds of UnserializeState, RestorePreset, SetParameterFromNormalised on Gain and "
      "Mix, SerializeState and GetTailSamples; every 250 ms its states and preset switch to another set of "
      "shaping values, which starts one computation on the worker. " +
      std::to_string(BusyThreads()) +
      " more threads, one per core, keep every core busy. The "
      "audio thread (real-time priority) wakes every block period as a driver would and times each ProcessBlock "
      "call: elapsed time, and its own work (thread CPU time). A callback \"blocked\" when the thread gave up its "
      "core inside the call (a voluntary context switch: a wait for a lock or another thread); its wait is the "
      "elapsed time it did not run. \"machine\" counts callbacks that lost time to neither: preempted by the "
      "kernel or held up by the virtual machine (elapsed more than 50 µs beyond their work, no switch of "
      "their own). Callbacks that swapped a computation's result in (\"swaps\") are counted apart; \"while\" "
      "names the main thread's call in progress when the longest callback began. Target: none blocked, and no "
      "callback but a swap doing more than half the period of work.\n\n"
      "| host rounds | callbacks | late wake-ups | audio thread | median | p99.9 | worst elapsed | while | worst "
      "work | over half the period: elapsed / work | machine | swaps (worst) | blocked | worst wait | target | "
      "|\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  const std::array<Phase, 2> phases = MakePhases();
  bool met = true;
  std::string detail;
  for (const int pauseUs : {100, 0}) {
    const LockRun r = RunOnce(phases, std::chrono::microseconds(pauseUs));
    const bool ok = r.blocked == 0 && r.overCpu == 0;
    met = met && ok;
    const std::string rounds = pauseUs > 0 ? std::to_string(pauseUs) + " µs pause" : "back to back";
    std::snprintf(
        line, sizeof line,
        "| %s | %zu | %ld | %s | %.1f | %.1f | %.1f | %s | %.1f | %ld / %ld | %ld | %ld (%.1f) | %ld | %.1f "
        "| none blocked, work <= %.0f | %s |\n",
        rounds.c_str(), r.callbacks.size(), r.late, r.realTime ? "SCHED_FIFO" : "normal priority", r.median, r.p999,
        r.worstWall, kCallNames[r.worstDuring], r.worstCpu, r.overWall, r.overCpu, r.machine, r.swaps, r.worstSwap,
        r.blocked, r.worstWait, kTargetUs, ok ? "met" : "missed");
    report += line;
    std::fputs(line, stdout);
    // What the main thread's calls cost, to tell a long call from a
    // descheduled one when a callback is long.
    for (int k = kIdle; k < kHostCallCount; ++k) {
      const CallStats& c = r.calls[size_t(k)];
      if (k == kIdle)
        std::snprintf(line, sizeof line, "| %s | between calls | | | | %.1f |\n", rounds.c_str(), c.worstCallbackUs);
      else
        std::snprintf(line, sizeof line, "| %s | %s | %ld | %.1f | %.1f | %.1f |\n", rounds.c_str(), kCallNames[k],
                      c.count, c.worstWallUs, c.worstCpuUs, c.worstCallbackUs);
      detail += line;
    }
  }
  report +=
      "\nThe main thread's calls: elapsed time includes being descheduled (and, before the callback stopped "
      "taking locks, waiting for it); CPU time is the call's own work; the last column is the longest callback "
      "that began while such a call ran.\n\n| host rounds | call | calls | worst elapsed µs | worst CPU µs | "
      "longest callback µs |\n|---|---|---|---|---|---|\n" +
      detail + "\n";
  return met;
}

}  // namespace olvenna::bench
