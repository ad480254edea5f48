#include "bench/callback_bench.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/cpu_timer.h"
#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "plugin/olvenna.h"

extern char** environ;

namespace olvenna::bench {
namespace {

constexpr int kRate = kCallbackRate;

// Feeds silence until the callback skips its work (LastOutputSilent), at
// most `limitSeconds`; returns the seconds it took, or -1 if it never did.
double SilenceUntilSkipping(Olvenna& plug, int block, double limitSeconds) {
  std::vector<double> zeros(size_t(block) * 2, 0.0), out(size_t(block) * 2);
  double* ins[2] = {zeros.data(), zeros.data() + block};
  double* outs[2] = {out.data(), out.data() + block};
  const long limit = long(limitSeconds * kRate / block);
  for (long c = 1; c <= limit; ++c) {
    plug.ProcessBlock(ins, outs, block);
    if (plug.LastOutputSilent()) return double(c) * block / kRate;
  }
  return -1.0;
}

}  // namespace

double CallbackMs(Olvenna& plug, int block, double seconds, bool silence) {
  // One second of input per channel, made before the clock starts: the
  // callback alone is timed, not the noise generator.
  const size_t span = size_t(kRate) / size_t(block) * size_t(block);
  std::vector<double> il(span, 0.0), ir(span, 0.0), ol(static_cast<size_t>(block)), orr(static_cast<size_t>(block));
  if (!silence) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    for (size_t i = 0; i < span; ++i) il[i] = u(rng), ir[i] = u(rng);
  }
  double* outs[2] = {ol.data(), orr.data()};
  const long calls = long(seconds * kRate / block);
  const double t0 = ThreadCpuSeconds();
  for (long c = 0; c < calls; ++c) {
    const size_t at = size_t(c) * size_t(block) % span;
    double* ins[2] = {il.data() + at, ir.data() + at};
    plug.ProcessBlock(ins, outs, block);
  }
  return (ThreadCpuSeconds() - t0) * 1e3 / (double(calls) * block / kRate);
}

bool RunCallbackBench(int reps, std::string& report) {
  char line[320];
  report += "## Plug-in callback (default preset, stereo, 48 kHz, CPU ms per second of audio)\n\n"
            "Silence is measured once the callback skips (input zero for longer than the response, the delay "
            "line and three blocks); the pre-roll column says how much silence that took.\n\n"
            "| block | signal | response s | pre-roll s | silence after the tail | silence / signal | target | |\n"
            "|---|---|---|---|---|---|---|---|\n";
  bool met = true;
  for (int block : {64, 512}) {
    std::vector<double> sig, sil, preroll;
    double response = 0;
    for (int r = 0; r < reps; ++r) {
      Olvenna plug;
      plug.PrepareToProcess(kRate, block);
      plug.CompletePendingIr();
      sig.push_back(CallbackMs(plug, block, 10.0, false));
      response = double(plug.ActiveIrLength()) / kRate;
      const double limit = response + 10.0;
      preroll.push_back(SilenceUntilSkipping(plug, block, limit));
      sil.push_back(CallbackMs(plug, block, 10.0, true));
    }
    const bool skipped = std::none_of(preroll.begin(), preroll.end(), [](double s) { return s < 0; });
    const double a = Median(sig), b = Median(sil), p = skipped ? Median(preroll) : -1.0;
    const bool ok = p >= 0 && b <= 0.10 * a;
    char pre[32] = "never";
    if (p >= 0) std::snprintf(pre, sizeof pre, "%.2f", p);
    std::snprintf(line, sizeof line, "| %d | %.2f | %.2f | %s | %.3f | %.3f | <= 0.10 | %s |\n", block, a,
                  response, pre, b, b / a, ok ? "met" : "missed");
    report += line;
    std::fputs(line, stdout);
    met = met && ok;
  }
  report += "\n";
  return met;
}

int MemoryProbe(int preset) {
  {
    Olvenna plug;
    plug.PrepareToProcess(kRate, 512);
    plug.RestorePreset(preset);
    plug.CompletePendingIr();
    // VmHWM belongs to this program's own address space; getrusage's
    // maximum would carry over the parent's peak across exec.
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
      std::fclose(f);
    }
    std::printf("%ld\n", kb);
  }
  return 0;
}

namespace {

long PeakMemoryKb(const char* self, int preset) {
  const std::string arg = std::to_string(preset);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>("--memory-probe"), const_cast<char*>(arg.c_str()),
                  nullptr};
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  long kb = -1;
  if (rc == 0) {
    char buf[64] = {};
    const ssize_t got = read(fds[0], buf, sizeof buf - 1);
    if (got > 0) kb = std::atol(buf);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return kb;
}

}  // namespace

bool RunMemoryBench(const char* self, std::string& report) {
  report += "## Peak resident memory of one plug-in instance holding a preset (48 kHz, block 512, "
            "\"Fast\" mode, MB; whole process incl. code)\n\n| # | preset | peak MB |\n|---|---|---|\n";
  bool met = true;
  char line[160];
  for (int p = 0; p < kFactoryPresetCount; ++p) {
    const long kb = PeakMemoryKb(self, p);
    const std::string_view name = FactoryPresetAt(p).mName;
    std::snprintf(line, sizeof line, "| %d | %.*s | %.1f |\n", p, int(name.size()), name.data(), double(kb) / 1024.0);
    report += line;
    if (kb < 0 || kb > 200 * 1024) met = false;
  }
  report += "\n";
  return met;
}

}  // namespace olvenna::bench
