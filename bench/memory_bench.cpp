/*
 * Measures how much resident memory plug-in instances need at their peak and appends the results
 * to a report as tables. RunMemoryBench is the parent side: for each measurement, Measure starts
 * this same program again with --memory-probe and reads two numbers back through a pipe.
 * MemoryProbe is the child side: it notes the process's own peak, builds the instances, lets
 * PlayAndChange take them through a change of response, and prints both figures. The two sides
 * share the argument order and the line of two numbers, so a change to either has to be made on
 * both.
 */
#include "bench/memory_bench.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/factory_presets.h"
#include "plugin/olvenna.h"
#include "plugin/param_table.h"

extern char** environ;

namespace olvenna::bench {
namespace {

constexpr int kBlock = 512;
// The targets of one instance (whole process, 48 kHz) and of 16 "Hall"s.
constexpr double kLongestTargetMb = 64.0;
// The table text spells the limits out again as <= 64, <= 32 and <= 384, so a new value has to be
// entered there too.
constexpr double kHallTargetMb = 32.0;
constexpr int kManyInstances = 16;
constexpr double kManyHallPerInstanceMb = 24.0;

// Returns the number that follows the field name, which must include its colon, or -1 when the
// file can't be opened or no line starts with the name. For "VmHWM:", n is 6, so reading starts
// past the colon and one separator, and atol skips further blanks and stops before the unit.
long StatusKb(const char* field) {
  long kb = -1;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t n = std::string_view(field).size();
    while (std::fgets(line, sizeof line, f))
      if (std::string_view(line).substr(0, n) == field) kb = std::atol(line + n + 1);
    std::fclose(f);
  }
  return kb;
}

// Plays `seconds` of noise in host blocks, then moves "High Decay" by one
// step and plays on until the new response is in and the pair it replaced
// has rung out (its response's length and a second more).
void PlayAndChange(std::vector<std::unique_ptr<Olvenna>>& plugs, int rate) {
  std::vector<double> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  double* ins[2] = {inL.data(), inR.data()};
  double* outs[2] = {outL.data(), outR.data()};
  auto play = [&](Olvenna& p, long blocks) {
    for (long b = 0; b < blocks; ++b) {
      for (int i = 0; i < kBlock; ++i) inL[size_t(i)] = u(rng), inR[size_t(i)] = u(rng);
      p.ProcessBlock(ins, outs, kBlock);
    }
  };
  // Whole blocks only: at 48000 Hz this is 93 blocks, or 47616 samples, just under a second.
  for (auto& p : plugs) play(*p, rate / kBlock);
  // Every instance gets its change before any of them plays on, so the requests of all are
  // outstanding together.
  for (auto& p : plugs) {
    const IParam* decay = p->GetParam(kHighDecay);
    const double v = decay->Value();
    // Steps down instead when a step up would pass the maximum, so that the value really changes
    // and a new response is needed.
    p->SetParameterValue(kHighDecay, v + 1.0 > decay->GetMax() ? v - 1.0 : v + 1.0);
  }
  for (auto& p : plugs) {
    const int swaps = p->IrSwaps();
    // Taken before the swap, while the active length is still that of the response about to be
    // replaced. With 96000 samples at 48000 Hz it is 144000 / 512, so 281 blocks.
    const long ringBlocks = (long(p->ActiveIrLength()) + rate) / kBlock;
    // Plays block by block until the swap count moves. The second test skips the wait when that
    // block already made the swap, and the guard bounds the loop if no swap comes.
    for (int guard = 0; guard < 100000 && p->IrSwaps() == swaps; ++guard) {
      play(*p, 1);
      if (p->IrSwaps() == swaps) p->WaitForIrWorker();
    }
    play(*p, ringBlocks);
  }
}

// Both fields stay -1 unless a child's answer was read, so callers can tell a failed measurement
// from a small one.
struct Probe {
  long peakKb = -1;
  long baseKb = -1;
};

Probe Measure(const char* self, int instances, int preset, int rate) {
  const std::string a = std::to_string(instances), b = std::to_string(preset), c = std::to_string(rate);
  char* argv[] = {const_cast<char*>(self),      const_cast<char*>("--memory-probe"), const_cast<char*>(a.c_str()),
                  const_cast<char*>(b.c_str()), const_cast<char*>(c.c_str()),        nullptr};
  Probe probe;
  int fds[2];
  if (pipe(fds) != 0) return probe;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe, which is how the line printed by MemoryProbe
  // arrives here.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the read loop below would never see the end of the
  // data after the child exits.
  close(fds[1]);
  if (rc == 0) {
    // Zero-filled, and reading stops one byte short of the size, so sscanf always gets a
    // terminated string. The loop is needed because a pipe may deliver the line in pieces.
    char buf[128] = {};
    size_t got = 0;
    for (ssize_t n; got + 1 < sizeof buf && (n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0;)
      got += size_t(n);
    std::sscanf(buf, "%ld %ld", &probe.peakKb, &probe.baseKb);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return probe;
}

// 65536 kB gives 64.0. A failed -1 becomes a tiny negative number that would pass any upper limit,
// so callers test peakKb > 0 as well.
double Mb(long kb) { return double(kb) / 1024.0; }

}  // namespace

int MemoryProbe(int instances, int preset, int rate) {
  // Has to be read before the first instance is created, since the high-water mark never falls
  // again.
  const long base = StatusKb("VmHWM:");
  {
    std::vector<std::unique_ptr<Olvenna>> plugs;
    for (int i = 0; i < instances; ++i) {
      plugs.push_back(std::make_unique<Olvenna>());
      Olvenna& p = *plugs.back();
      p.RestorePreset(preset);
      p.PrepareToProcess(rate, kBlock);
      p.Activate(true);
    }
    PlayAndChange(plugs, rate);
    // VmHWM belongs to this program's own address space; getrusage's
    // maximum would carry over the parent's peak across exec.
    std::printf("%ld %ld\n", StatusKb("VmHWM:"), base);
  }
  return 0;
}

bool RunMemoryBench(const char* self, int longest, std::string& report) {
  const int hall = FindFactoryPreset("Hall");
  bool met = true;
  char line[256];
  report +=
      "## Peak resident memory of one instance (whole process, MB)\n\n"
      "Each instance in a process of its own: created, its preset restored, set up (block 512) and activated "
      "as a host opens a project; a second of noise; then \"High Decay\" moves by 1 dB/s while it plays on "
      "until the new response is in and the replaced one has rung out (the process itself before any instance: "
      "below the table). Targets at 48 kHz: the longest preset (" +
      std::string(FactoryPresetAt(longest).mName) +
      ") <= 64, \"Hall\" <= 32.\n\n"
      "| # | preset | 48 kHz | 96 kHz | target | |\n|---|---|---|---|---|---|\n";
  long base = -1;
  for (int p = 0; p < kFactoryPresetCount; ++p) {
    const Probe at48 = Measure(self, 1, p, 48000);
    const Probe at96 = Measure(self, 1, p, 96000);
    base = std::max(base, at48.baseKb);
    const std::string_view name = FactoryPresetAt(p).mName;
    const double mb = Mb(at48.peakKb);
    std::string target = "-";
    // The 96 kHz run only has to succeed; the limits below are applied to the 48 kHz figure alone.
    bool ok = at48.peakKb > 0 && at96.peakKb > 0;
    if (p == longest) {
      target = "<= 64";
      ok = ok && mb <= kLongestTargetMb;
    } else if (p == hall) {
      target = "<= 32";
      ok = ok && mb <= kHallTargetMb;
    }
    // A failed probe makes the result false even for a preset without a target, whose last cell
    // stays blank.
    met = met && ok;
    std::snprintf(line, sizeof line, "| %d | %.*s | %.1f | %.1f | %s | %s |\n", p, int(name.size()), name.data(), mb,
                  Mb(at96.peakKb), target.c_str(),
                  target == "-" ? ""
                  : ok          ? "met"
                                : "NOT met");
    report += line;
    std::fputs(line, stdout);
    std::fflush(stdout);
  }
  std::snprintf(line, sizeof line, "\nThe bench process before any instance: %.1f MB.\n\n", Mb(base));
  report += line;

  report +=
      "## Peak resident memory of 16 instances of \"Hall\" in one process (MB)\n\n"
      "Target at 48 kHz: <= 16 x 24 = 384.\n\n| rate | 16 instances | per instance | target | |\n"
      "|---|---|---|---|---|\n";
  for (int rate : {48000, 96000}) {
    const Probe many = Measure(self, kManyInstances, hall, rate);
    const double mb = Mb(many.peakKb);
    const bool ok = many.peakKb > 0 && mb <= kManyInstances * kManyHallPerInstanceMb;
    // The 96 kHz row is for information and leaves the result alone.
    if (rate == 48000) met = met && ok;
    std::snprintf(line, sizeof line, "| %d kHz | %.1f | %.1f | %s | %s |\n", rate / 1000, mb, mb / kManyInstances,
                  rate == 48000 ? "<= 384" : "-", rate == 48000 ? (ok ? "met" : "NOT met") : "");
    report += line;
    std::fputs(line, stdout);
  }
  report += "\n";
  return met;
}

}  // namespace olvenna::bench
