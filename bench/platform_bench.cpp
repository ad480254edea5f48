/*
 * Compares the cost of the convolution engine in its Windows and Linux builds, with zita-convolver
 * as a further yardstick. RunPlatformBench keeps one Windows program running through ServedRows
 * and sends it a request for each case, measuring the same case in this process directly before or
 * after. Only when every request has been answered does it take medians, run ZitaMsPerSecond for
 * each case and judge the ratios. The two programs must never work at the same time, which the
 * blocking exchange of one request line for one row line ensures.
 */
#include "bench/platform_bench.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "bench/cpu_timer.h"
#include "bench/engine_cost.h"
#include "bench/stereo_convolvers.h"

extern char** environ;

namespace olvenna::bench {
namespace {

// Length of audio behind each figure; longer runs steady the averages but lengthen every
// repetition on all three engines.
constexpr int kRate = 48000;
constexpr double kSeconds = 10.0;
constexpr double kWindowsTarget = 1.25;

// zita-convolver's CPU time (all its threads) per second of stereo audio,
// after its history has filled, median of the repetitions.
double ZitaMsPerSecond(double irSeconds, int block, int repetitions) {
  const AlignedVector<float> ir = DecayingNoise(kRate, irSeconds, 1);
  std::vector<double> runs;
  // Each repetition builds a new convolver, so it starts with an empty history and must be warmed
  // up again.
  for (int r = 0; r < std::max(repetitions, 1); ++r) {
    auto zita = MakeZita(ir, block);
    const size_t n = size_t(block);
    AlignedVector<float> inL(n), inR(n), outL(n), outR(n);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    auto step = [&] {
      for (size_t i = 0; i < n; ++i) inL[i] = u(rng), inR[i] = u(rng);
      zita->Process(inL.data(), inR.data(), outL.data(), outR.data());
    };
    // Fills the input history outside the timed part, rounding up past the response's end: 96000
    // samples at block 64 take 1501 calls.
    for (long c = 0; c < long(ir.size()) / block + 1; ++c) step();
    // 7500 calls at block 64. Below, CPU seconds times 1000 over the 10 s of audio give ms per
    // second, so 0.25 s of CPU time counts as 25.
    const long calls = long(kSeconds * kRate / block);
    const double start = ProcessCpuSeconds();
    for (long c = 0; c < calls; ++c) step();
    runs.push_back((ProcessCpuSeconds() - start) * 1e3 / kSeconds);
  }
  return Median(runs);
}

// The Windows program in its serving mode, started through the shell: one
// request line in, one row line out. It waits on its input while this
// process measures, and this process waits on its answer while it measures.
class ServedRows {
 public:
  // Failure is not reported here: the two streams stay null and the first Measure returns false.
  // Ignoring SIGPIPE applies to the whole process and outlasts this object.
  explicit ServedRows(const std::string& command) {
    // A program that has gone fails the next request instead of ending
    // this one.
    signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) return;
    if (pipe(fromChild) != 0) {
      close(toChild[0]), close(toChild[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // The child keeps just the copies on 0 and 1. If it still held the write end of its own input,
    // closing the requests here would never reach it as end of input.
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
      posix_spawn_file_actions_addclose(&actions, fd);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
    const bool started = posix_spawn(&mPid, "/bin/sh", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends too; with the answer pipe's write end still open here,
    // fgets could wait forever on a program that has exited.
    close(toChild[0]);
    close(fromChild[1]);
    if (!started) {
      close(toChild[1]), close(fromChild[0]);
      // posix_spawn leaves the pid unspecified on failure, and the destructor waits for any pid
      // above 0.
      mPid = -1;
      return;
    }
    mRequests = fdopen(toChild[1], "w");
    mAnswers = fdopen(fromChild[0], "r");
  }
  ~ServedRows() {
    if (mRequests) std::fclose(mRequests);  // the program's input ends: it exits
    if (mAnswers) std::fclose(mAnswers);
    // Comes after the requests are closed, because the program runs until its input ends and
    // waiting earlier would block both sides.
    if (mPid > 0) waitpid(mPid, nullptr, 0);
  }
  ServedRows(const ServedRows&) = delete;
  ServedRows& operator=(const ServedRows&) = delete;

  // False when the program gave no row (it failed or is gone).
  bool Measure(double irSeconds, int block, double seconds, EngineCostRow& row) {
    if (!mRequests || !mAnswers) return false;
    std::fprintf(mRequests, "%g %d %g\n", irSeconds, block, seconds);
    // A stream on a pipe is fully buffered, so without the flush the request would stay here while
    // both processes wait.
    if (std::fflush(mRequests) != 0) return false;
    char line[256];
    if (!std::fgets(line, sizeof line, mAnswers)) return false;
    const std::vector<EngineCostRow> rows = ParseEngineCostRows(line);
    // The answer must hold exactly one row; otherwise the caller's row is left as it was.
    if (rows.size() != 1) return false;
    row = rows[0];
    return true;
  }

 private:
  pid_t mPid = -1;
  FILE* mRequests = nullptr;
  FILE* mAnswers = nullptr;
};

}  // namespace

bool RunPlatformBench(const std::string& windowsCommand, int repetitions, std::string& report, bool& measured) {
  // A missing command returns true and a silent program returns false, both with this still false,
  // so the caller needs both values.
  measured = false;
  report +=
      "## The Windows build beside the Linux build (both FFTW), stereo engine, 48 kHz, cap 4\n\n"
      "Wall ms per second of audio after the input history is full, median of " +
      std::to_string(repetitions) +
      "; each repetition of a row measured on both builds in turn, the Windows program under Wine, which "
      "executes the DLL's own code. zita-convolver: CPU ms (all threads), Linux.\n\n";
  if (windowsCommand.empty()) {
    report +=
        "Not measured: no Windows program (`make bench` runs it when the mingw-w64 cross tools and Wine are "
        "installed).\n\n";
    std::fputs("platforms: the Windows build not measured (no Windows program)\n", stdout);
    return true;  // nothing missed; the caller names it as not measured
  }
  ServedRows windowsProgram(windowsCommand);
  const std::vector<EngineCostRow> cases = EngineCostCases();
  std::vector<std::vector<EngineCostRow>> windowsRuns(cases.size()), linuxRuns(cases.size());
  bool answered = true;
  for (int r = 0; r < std::max(repetitions, 1) && answered; ++r) {
    for (size_t c = 0; c < cases.size() && answered; ++c) {
      EngineCostRow w;
      // Even repetitions start with Windows and odd ones with Linux, so a steady drift in machine
      // load doesn't favour one build.
      const bool windowsFirst = r % 2 == 0;
      if (!windowsFirst) linuxRuns[c].push_back(MeasureEngineCostOnce(cases[c].irSeconds, cases[c].block, kSeconds));
      answered = windowsProgram.Measure(cases[c].irSeconds, cases[c].block, kSeconds, w);
      // After a failed request this stores a default row, which is never used because the check
      // after the loops returns first.
      windowsRuns[c].push_back(w);
      if (windowsFirst) linuxRuns[c].push_back(MeasureEngineCostOnce(cases[c].irSeconds, cases[c].block, kSeconds));
    }
  }
  if (!answered) {
    report += "NOT measured: the Windows program (`" + windowsCommand + "`) gave no row.\n\n";
    std::fputs("platforms: the Windows program gave no row\n", stdout);
    return false;
  }
  measured = true;
  char line[512];
  std::snprintf(
      line, sizeof line,
      "| IR | block | Linux | Windows | Windows / Linux (<= %.2f) | worst call Linux / Windows (us) | zita | "
      "Windows / zita (< 1) |\n|---|---|---|---|---|---|---|---|\n",
      kWindowsTarget);
  report += line;
  bool met = true;
  for (size_t c = 0; c < cases.size(); ++c) {
    const EngineCostRow w = MedianEngineCostRow(windowsRuns[c]), l = MedianEngineCostRow(linuxRuns[c]);
    // Measured after all the engine runs, while the Windows program sits idle waiting for its next
    // request.
    const double zita = ZitaMsPerSecond(w.irSeconds, w.block, repetitions);
    const double ratio = w.msPerSecond / l.msPerSecond, toZita = w.msPerSecond / zita;
    // Both limits must hold in every row. With Linux at 4.0, Windows at 4.8 and zita at 5.0 ms,
    // the ratios are 1.20 and 0.96, and the row passes.
    met = met && ratio <= kWindowsTarget && toZita < 1.0;
    std::snprintf(line, sizeof line, "| %g s | %d | %.2f | %.2f | %.2f%s | %.0f / %.0f | %.2f | %.2f%s |\n",
                  w.irSeconds, w.block, l.msPerSecond, w.msPerSecond, ratio,
                  ratio <= kWindowsTarget ? "" : " NOT met", l.worstCallUs, w.worstCallUs, zita, toZita,
                  toZita < 1.0 ? "" : " NOT met");
    report += line;
    std::fputs(line, stdout);
  }
  report += "\n";
  return met;
}

}  // namespace olvenna::bench
