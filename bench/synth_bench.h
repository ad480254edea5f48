#pragma once
// Impulse-response synthesis cost per factory preset: every stage of a full
// recompute, and the decay-only rerun that "Fast" mode answers a change of
// the decay rates with.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/aligned_vector.h"

namespace olvenna::bench {

struct SynthBenchOptions {
  int sampleRate = 48000;
  int blockSize = 512;
  int repeats = 3;           // medians over this many runs (at least 1)
  std::vector<int> presets;  // factory slots; empty means all of them
  // Seconds the impulse-response display takes to show a response, for the
  // table's "display" column ("-" when not set).
  std::function<double(int sampleRate, const AlignedVector<float>& ir)> displayUpdate;
};

// Seconds per stage; the job's post-processing and engine build run on one
// thread, so their CPU time is their elapsed time.
struct SynthStageSeconds {
  double roomTable = 0.0;
  double envelope = 0.0;
  double decay = 0.0;
  double trim = 0.0;
  double post = 0.0;
  double engines = 0.0;
};

struct SynthPresetResult {
  int preset = 0;
  std::string name;
  int n = 0;                   // raw envelope length
  long irLength = 0;           // final impulse response length
  SynthStageSeconds wall;      // elapsed, full recompute (generator stages)
  SynthStageSeconds cpu;       // process CPU, full recompute
  double fullWall = 0.0;       // the whole job, elapsed
  double fullCpu = 0.0;        // the whole job, process CPU
  double decayWall = 0.0;      // decay stage alone in a decay-only rerun, elapsed
  double decayOnlyWall = 0.0;  // the whole decay-only job, elapsed
  double decayOnlyCpu = 0.0;   // the whole decay-only job, process CPU
  double display = -1.0;       // display update for the final response; < 0: not measured
};

// Runs the benchmark; one line per preset goes to `progress` when not null.
std::vector<SynthPresetResult> RunSynthBench(const SynthBenchOptions& options, std::FILE* progress);

// A Markdown table of the results, times in milliseconds.
std::string SynthBenchTable(const std::vector<SynthPresetResult>& results, int sampleRate);

}  // namespace olvenna::bench
