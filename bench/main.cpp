// olvenna_bench: convolution, impulse-response synthesis and the plug-in
// callback; prints one report and writes it to --out (default out/bench.md).
// All timings are CPU time unless a column says otherwise. Exit status 1
// when a target is missed; a target that could not be measured is named as
// such, never counted as met.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/callback_bench.h"
#include "bench/convolution_bench.h"
#include "bench/editor_bench.h"
#include "bench/handover_bench.h"
#include "bench/host_lock_bench.h"
#include "bench/loading_bench.h"
#include "bench/memory_bench.h"
#include "bench/platform_bench.h"
#include "bench/display_bench.h"
#include "bench/response_bench.h"
#include "bench/synth_bench.h"
#include "bench/zero_latency_bench.h"
#include "plugin/factory_presets.h"
#include "synth/ir_job.h"
#include "plugin/ir_inputs.h"

using namespace olvenna::bench;

namespace {

// The synthesis targets, judged on elapsed time: what the user waits for
// after turning a knob.
std::string SynthTargets(const std::vector<SynthPresetResult>& results, bool& met) {
  double worstShort = 0, heaviest = 0, longestDecayOnly = 0;
  long longest = 0;
  for (const SynthPresetResult& r : results) {
    // irLength counts samples, so the limit is 240000 samples, 5 s at 48 kHz; a response of
    // exactly that length is already out.
    if (r.irLength < 5L * 48000) worstShort = std::max(worstShort, r.decayOnlyWall);
    heaviest = std::max(heaviest, r.fullWall);
    // Keeps the time of the longest response, not the slowest one: 300000 samples in 0.15 s
    // replace 100000 in 0.20 s. Of equal lengths the first stays.
    if (r.irLength > longest) longest = r.irLength, longestDecayOnly = r.decayOnlyWall;
  }
  const bool a = worstShort <= 0.100, b = longestDecayOnly <= 0.300, c = heaviest <= 0.500;
  // Can only lower the caller's flag, so a miss in an earlier benchmark survives.
  met = met && a && b && c;
  char text[512];
  std::snprintf(text, sizeof text,
                "Targets (elapsed): decay-only change, IR under 5 s: worst %.1f ms (<= 100: %s); decay-only change "
                "of the longest IR: %.1f ms (<= 300: %s); heaviest full recompute: %.1f ms (<= 500: %s).\n",
                worstShort * 1e3, a ? "met" : "NOT met", longestDecayOnly * 1e3, b ? "met" : "NOT met",
                heaviest * 1e3, c ? "met" : "NOT met");
  return text;
}

// The factory slot of the longest response at 48 kHz.
int LongestPreset() {
  int longest = 0;
  size_t most = 0;
  for (int p = 0; p < olvenna::kFactoryPresetCount; ++p) {
    // Synthesises each preset's response in full just to read its length, so main calls this only
    // when no synthesis run has supplied the slot.
    const size_t n = olvenna::SynthesiseResponse(
                         olvenna::IrInputsFromParams(olvenna::FactoryPresetAt(p).mValues, 48000, 512))
                         .size();
    if (n > most) most = n, longest = p;
  }
  return longest;
}

}  // namespace

// Reads the options, runs the chosen benchmarks in a fixed order, collects their sections in one
// report and ends with the verdict. The synthesis comes before loading, response and memory
// because it hands them the slot of the longest response.
int main(int argc, char** argv) {
  std::string outPath = "out/bench.md";
  ConvolutionOptions conv;
  int reps = 3;
  std::string windowsEngineCost;  // the command that serves the Windows build's rows
  std::string only;               // the one benchmark asked for, if any
  // Display is off here because the synthesis branch runs it anyway; switched on, it would appear
  // twice in a full run.
  bool runConv = true, runCaps = true, runSynth = true, runCallback = true, runEditor = true, runHandover = true,
       runHostLock = true, runPlatforms = true, runMemory = true, runLoading = true, runResponse = true,
       runDisplay = false, runZeroLatency = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A separate mode: the probe's result becomes the exit status at once, and no report is
    // written.
    if (a == "--memory-probe" && i + 3 < argc)
      return MemoryProbe(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]));
    if (a == "--out" && i + 1 < argc)
      outPath = argv[++i];
    else if (a == "--seconds" && i + 1 < argc)
      conv.seconds = std::atof(argv[++i]);
    else if (a == "--windows-engine-cost" && i + 1 < argc)
      windowsEngineCost = argv[++i];
    else if (a == "--reps" && i + 1 < argc)
      reps = conv.repetitions = std::atoi(argv[++i]);
    else if (a == "--only" && i + 1 < argc) {
      // Every flag is set afresh, so the last --only wins. "convolution" turns on three
      // benchmarks: the convolution itself, zero latency and the cap sweep; each other known name
      // turns on one.
      const std::string what = only = argv[++i];
      runConv = what == "convolution";
      runZeroLatency = what == "convolution" || what == "zero-latency";
      runCaps = what == "convolution" || what == "caps";
      runSynth = what == "synthesis";
      runCallback = what == "callback";
      runEditor = what == "editor";
      runHandover = what == "handover";
      runHostLock = what == "host-lock";
      runPlatforms = what == "platforms";
      runMemory = what == "memory";
      runLoading = what == "loading";
      runResponse = what == "response";
      runDisplay = what == "display";  // the display alone, without the synthesis it follows
    }
  }
  std::string report = "# Olvenna benchmarks\n\n";
  bool met = true;
  std::vector<std::string> notMeasured;
  int longest = -1;
  // The benchmark stands left of && here and below so that it runs even after a miss; the other
  // way round, the first false would skip every later one.
  if (runConv) met = RunConvolutionBench(conv, report) && met;
  if (runZeroLatency) {
    ZeroLatencyOptions zl;
    zl.seconds = conv.seconds;
    zl.repetitions = conv.repetitions;
    met = RunZeroLatencyBench(zl, report) && met;
  }
  if (runCaps) met = RunCapSweepBench(conv, report) && met;
  if (runPlatforms) {
    bool measured = false;
    met = RunPlatformBench(windowsEngineCost, reps, report, measured) && met;
    // An unmeasured target leaves met alone: it changes the wording of the verdict and is named
    // there, while the exit status can still be 0.
    if (!measured) notMeasured.push_back("the Windows build's engine");
  }
  if (runSynth) {
    SynthBenchOptions options;
    options.repeats = reps;
    options.displayUpdate = [reps](int rate, const olvenna::AlignedVector<float>& ir) {
      return DisplayUpdateSeconds(rate, ir, reps);
    };
    const auto results = RunSynthBench(options, stdout);
    // SynthTargets also updates met while this text is put together, so the statement has to stay
    // ahead of the display run, which reads met.
    report += "## Impulse-response synthesis per factory preset (48 kHz)\n\n" +
              SynthBenchTable(results, options.sampleRate) + "\n" + SynthTargets(results, met) + "\n";
    const auto most = std::max_element(results.begin(), results.end(),
                                       [](const auto& a, const auto& b) { return a.irLength < b.irLength; });
    // An empty result list gives end(), which must not be dereferenced; longest then stays -1 and
    // is worked out below if needed.
    if (most != results.end()) {
      longest = most->preset;
      met = RunDisplayBench(longest, reps, report) && met;
    }
  }
  // A full run reuses the slot found by the synthesis; "--only loading", for instance, arrives
  // here with -1 and pays for LongestPreset.
  if ((runMemory || runLoading || runResponse || runDisplay) && longest < 0) longest = LongestPreset();
  if (runDisplay) met = RunDisplayBench(longest, reps, report) && met;
  if (runLoading) met = RunLoadingBench(reps, longest, report) && met;
  if (runResponse) met = RunResponseBench(reps, longest, report) && met;
  if (runMemory) met = RunMemoryBench("/proc/self/exe", longest, report) && met;
  if (runCallback) met = RunCallbackBench(reps, report) && met;
  if (runHandover) met = RunHandoverBench(reps, report) && met;
  if (runHostLock) met = RunHostLockBench(report) && met;
  if (runEditor) met = RunEditorBench(reps, report) && met;
  std::string verdict = !met                  ? "Some targets are NOT met (see the tables)"
                        : notMeasured.empty() ? "All targets met"
                                              : "All targets measured were met";
  if (!only.empty()) verdict += " (only the " + only + " benchmark ran)";
  verdict += ".\n";
  for (const std::string& what : notMeasured) verdict += "Not measured: " + what + ".\n";
  report += verdict;
  std::fputs("\n", stdout);
  std::fputs(verdict.c_str(), stdout);
  // Opened only after the last benchmark; the exit status follows the targets alone, not this
  // write.
  if (FILE* f = std::fopen(outPath.c_str(), "w")) {
    std::fputs(report.c_str(), f);
    std::fclose(f);
    std::printf("wrote %s\n", outPath.c_str());
  }
  return met ? 0 : 1;
}
