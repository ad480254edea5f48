#include "bench/host_lock_bench.h"

#include <pthread.h>
#include <sched.h>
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
#include "plugin/olvenna.h"

namespace olvenna::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = kCallbackRate;
constexpr int kBlock = 64;
constexpr double kSeconds = 4.0;
constexpr double kTargetUs = 50.0;
// A shaping change starts a computation on the worker, which then competes
// for the cores; a host sends one now and then, not every round.
constexpr auto kShapingInterval = std::chrono::milliseconds(250);

// What the main thread is doing, published before each call so that the
// audio thread can tell whom it waited for.
enum HostCall : int { kIdle, kSaveState, kSetPlain, kSetShaping, kTail, kHostCallCount };
constexpr const char* kCallNames[kHostCallCount] = {
    "between calls", "SerializeState", "SetParameterFromNormalised (gain, mix)",
    "SetParameterFromNormalised (high decay)", "GetTailSamples"};

struct CallStats {
  long count = 0;
  double worstWallUs = 0, worstCpuUs = 0;  // elapsed (waits and descheduling included) and own work
  double worstWaitUs = 0;                  // the audio thread's worst wait while it ran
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

// The main thread: rounds of get-state, two plain parameter moves and a
// tail query, with a shaping move every kShapingInterval; `pause` between
// rounds (zero: back to back).
void HostLoop(Shared& s, std::chrono::microseconds pause, std::array<CallStats, kHostCallCount>& stats) {
  Olvenna& plug = s.plug;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double decayA = plug.GetParam(kHighDecay)->GetNormalised();
  const double decayB = plug.GetParam(kHighDecay)->ToNormalised(plug.GetParam(kHighDecay)->Value() + 1.0);
  bool up = false;
  Clock::time_point nextShaping = Clock::now() + kShapingInterval;
  std::int64_t tail = 0;
  while (!s.stop.load(std::memory_order_relaxed)) {
    HostCallTimed(s, kSaveState, stats[kSaveState], [&] {
      std::vector<std::uint8_t> chunk;  // a host hands a fresh stream each time
      plug.SerializeState(chunk);
    });
    HostCallTimed(s, kSetPlain, stats[kSetPlain], [&] { plug.SetParameterFromNormalised(kGain, u(rng)); });
    HostCallTimed(s, kSetPlain, stats[kSetPlain], [&] { plug.SetParameterFromNormalised(kMix, u(rng)); });
    HostCallTimed(s, kTail, stats[kTail], [&] { tail += plug.GetTailSamples(); });
    if (Clock::now() >= nextShaping) {
      up = !up;
      HostCallTimed(s, kSetShaping, stats[kSetShaping],
                    [&] { plug.SetParameterFromNormalised(kHighDecay, up ? decayB : decayA); });
      nextShaping += kShapingInterval;
    }
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  if (tail < 0) std::fputs("negative tail\n", stderr);  // the queries' results are used
}

struct Wait {
  double us;
  int during;  // the host call in progress when the wait began
};

// The audio thread, woken every block period on an absolute clock as a
// driver would; takes the plug-in mutex itself (it is recursive, so the
// callback re-locks without waiting) to time the wait alone.
void AudioLoop(Shared& s, size_t calls, std::vector<Wait>& waits, bool& realTime, long& late) {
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
    const Clock::time_point t0 = Clock::now();
    std::unique_lock<std::recursive_mutex> lock(s.plug.Mutex());
    const Clock::time_point t1 = Clock::now();
    s.plug.ProcessBlock(ins, outs, kBlock);
    lock.unlock();
    waits.push_back({Us(t1 - t0), during});
  }
}

struct LockRun {
  std::vector<Wait> waits;
  std::array<CallStats, kHostCallCount> calls{};
  bool realTime = false;
  long late = 0;
  double worst = 0, p999 = 0, median = 0;
  int worstDuring = kIdle;
};

LockRun RunOnce(std::chrono::microseconds pause) {
  LockRun r;
  Shared s;
  s.plug.PrepareToProcess(kRate, kBlock);
  s.plug.CompletePendingIr();
  const size_t calls = size_t(kSeconds * kRate / kBlock);
  r.waits.reserve(calls);
  std::thread audio([&] { AudioLoop(s, calls, r.waits, r.realTime, r.late); });
  std::thread host([&] { HostLoop(s, pause, r.calls); });
  audio.join();
  s.stop.store(true);
  host.join();
  s.plug.WaitForIrWorker();

  std::vector<double> us;
  for (const Wait& w : r.waits) {
    us.push_back(w.us);
    CallStats& c = r.calls[size_t(w.during)];
    c.worstWaitUs = std::max(c.worstWaitUs, w.us);
    if (w.us > r.worst) r.worst = w.us, r.worstDuring = w.during;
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
  char line[400];
  report +=
      "## Audio thread's wait for the plug-in mutex while the host calls (block 64, 48 kHz, real-time pacing, "
      "µs of elapsed time per callback)\n\n"
      "A main thread repeats rounds of SerializeState, SetParameterFromNormalised on Gain and Mix and "
      "GetTailSamples, with a High Decay change every 250 ms (each starts a computation on the worker), with "
      "or without a pause between rounds. The audio thread wakes every block period and times taking the "
      "mutex right before ProcessBlock; \"worst while\" names the main thread's call in progress when the "
      "longest wait began, \"late wake-ups\" counts periods the audio thread woke a whole period late. "
      "Target: worst wait <= 50 µs.\n\n"
      "| host rounds | callbacks | late wake-ups | audio thread | median | p99.9 | worst | worst while | target "
      "| |\n|---|---|---|---|---|---|---|---|---|---|\n";
  bool met = true;
  std::string detail;
  for (const int pauseUs : {100, 0}) {
    const LockRun r = RunOnce(std::chrono::microseconds(pauseUs));
    const bool ok = r.worst <= kTargetUs;
    met = met && ok;
    const std::string rounds = pauseUs > 0 ? std::to_string(pauseUs) + " µs pause" : "back to back";
    std::snprintf(line, sizeof line, "| %s | %zu | %ld | %s | %.1f | %.1f | %.1f | %s | <= %.0f | %s |\n",
                  rounds.c_str(), r.waits.size(), r.late, r.realTime ? "SCHED_FIFO" : "normal priority", r.median,
                  r.p999, r.worst, kCallNames[r.worstDuring], kTargetUs, ok ? "met" : "missed");
    report += line;
    std::fputs(line, stdout);
    // What the main thread's calls cost, to tell a long call from a
    // descheduled one when a wait is long.
    for (int k = kIdle; k < kHostCallCount; ++k) {
      const CallStats& c = r.calls[size_t(k)];
      if (k == kIdle)
        std::snprintf(line, sizeof line, "| %s | between calls | | | | %.1f |\n", rounds.c_str(), c.worstWaitUs);
      else
        std::snprintf(line, sizeof line, "| %s | %s | %ld | %.1f | %.1f | %.1f |\n", rounds.c_str(), kCallNames[k],
                      c.count, c.worstWallUs, c.worstCpuUs, c.worstWaitUs);
      detail += line;
    }
  }
  report +=
      "\nThe main thread's calls: elapsed time includes waiting for the callback to release the mutex and being "
      "descheduled; CPU time is the call's own work; the last column is the audio thread's longest wait that "
      "began while such a call ran.\n\n| host rounds | call | calls | worst elapsed µs | worst CPU µs | audio's "
      "worst wait µs |\n|---|---|---|---|---|---|\n" +
      detail + "\n";
  return met;
}

}  // namespace olvenna::bench
