#include "bench/callback_bench.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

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

constexpr int kRate = 48000;

// CPU ms per second of audio of the callback on `seconds` of signal (noise
// bursts) or of silence.
double CallbackMs(Olvenna& plug, int block, double seconds, bool silence) {
  const size_t nb = static_cast<size_t>(block);
  std::vector<double> il(nb), ir(nb), ol(nb), orr(nb);
  double* ins[2] = {il.data(), ir.data()};
  double* outs[2] = {ol.data(), orr.data()};
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  const long calls = long(seconds * kRate / block);
  const double t0 = ThreadCpuSeconds();
  for (long c = 0; c < calls; ++c) {
    for (int i = 0; i < block; ++i) il[size_t(i)] = ir[size_t(i)] = silence ? 0.0 : u(rng);
    plug.ProcessBlock(ins, outs, block);
  }
  return (ThreadCpuSeconds() - t0) * 1e3 / seconds;
}

}  // namespace

bool RunCallbackBench(int reps, std::string& report) {
  char line[256];
  report += "## Plug-in callback (default preset, stereo, 48 kHz, CPU ms per second of audio)\n\n"
            "| block | signal | silence after the tail | silence / signal |\n|---|---|---|---|\n";
  bool met = true;
  for (int block : {64, 512}) {
    std::vector<double> sig, sil;
    for (int r = 0; r < reps; ++r) {
      Olvenna plug;
      plug.PrepareToProcess(kRate, block);
      plug.CompletePendingIr();
      sig.push_back(CallbackMs(plug, block, 10.0, false));
      CallbackMs(plug, block, 5.0, true);  // let the tail die away completely
      sil.push_back(CallbackMs(plug, block, 10.0, true));
    }
    const double a = Median(sig), b = Median(sil);
    std::snprintf(line, sizeof line, "| %d | %.2f | %.2f | %.2f |\n", block, a, b, b / a);
    report += line;
    std::fputs(line, stdout);
    if (b > 1.1 * a) met = false;  // denormals would make silence dearer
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
