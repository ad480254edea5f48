// Impulse-response synthesis per factory preset: full recomputes from a fresh
// generator, then decay-only reruns on the cached one, as "Fast" mode does.

#include "bench/synth_bench.h"

#include <time.h>

#include <algorithm>
#include <stdexcept>

#include "bench/cpu_timer.h"
#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "synth/ir_job.h"

namespace olvenna::bench {
namespace {

double WallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct JobRun {
  IrJobTimes times;
  double wall = 0.0;
  double cpu = 0.0;
};

// One job; the engines of the previous one are destroyed outside the clock.
JobRun TimedJob(GeneratorSlot& generator, const IrJobInputs& in, EngineList& engines) {
  // Smart pointers left empty by the reset are filled again by the next job, so the list can be
  // shared by all runs of a preset.
  for (auto& e : engines) e.reset();
  JobRun run;
  // The elapsed clock is started before the CPU clock and read after it, so the wall interval
  // encloses the CPU one. CPU is summed over the threads of the process, so it can still exceed
  // the elapsed time when work runs in parallel.
  const double wall = WallSeconds();
  const double cpu = ProcessCpuSeconds();
  RunIrJob(generator, in, engines, nullptr, nullptr, &run.times);
  run.cpu = ProcessCpuSeconds() - cpu;
  run.wall = WallSeconds() - wall;
  return run;
}

// Takes the median of one figure at a time, picked out of each run by `field`. Stage medians may
// therefore come from different runs and need not add up to the median of the whole: stages (1,
// 5), (2, 1), (3, 3) have medians 2 and 3, while the totals 6, 3, 6 have median 6. `runs` must not
// be empty.
template <typename F>
double MedianOf(const std::vector<JobRun>& runs, F field) {
  std::vector<double> v;
  for (const JobRun& r : runs) v.push_back(field(r));
  return Median(v);
}

// Keeps one generator slot through three phases: an untimed run that also captures the response,
// full runs that each empty the slot first, and decay-only runs that reuse what the last full run
// left there. The phases depend on this order.
SynthPresetResult BenchPreset(int slot, const SynthBenchOptions& options) {
  const FactoryPreset& preset = FactoryPresetAt(slot);
  IrJobInputs in = IrInputsFromParams(preset.mValues, options.sampleRate, options.blockSize);
  // Set for the full runs too, so both series use the same inputs except for the decay rate.
  in.renderFast = true;
  SynthPresetResult result;
  result.preset = slot;
  result.name = std::string(preset.mName);

  EngineList engines;
  IrJobCapture capture;
  GeneratorSlot generator;
  // Untimed first run: plans and page faults of a first use are not the
  // steady state a user meets.
  RunIrJob(generator, in, engines, nullptr, &capture, nullptr);
  // Length and display cost are taken from the untimed run's capture; the timed runs pass no
  // capture, so copying the response is not part of their figures.
  result.irLength = long(capture.final.size());
  result.n = generator ? generator->N() : 0;
  if (options.displayUpdate) result.display = options.displayUpdate(options.sampleRate, capture.final);

  // Zero or negative repeats still give one run, so that every median has a sample.
  const int repeats = std::max(1, options.repeats);
  std::vector<JobRun> full;
  for (int rep = 0; rep < repeats; ++rep) {
    // Emptied before TimedJob starts its clocks, so destroying the old generator is not counted.
    generator = nullptr;
    full.push_back(TimedJob(generator, in, engines));
  }
  std::vector<JobRun> decayOnly;
  // The preset's own rate stays the base, so the offsets below do not add up from run to run.
  const float highDecay = in.highDecay;
  // With a base of 3.0 the rates are 3.5, 4.0, 3.5 and so on: the first differs from the full
  // runs' rate, and each later one from the run before it.
  for (int rep = 0; rep < repeats; ++rep) {
    // A different rate every time, so that the decay stage always reruns.
    in.highDecay = highDecay + 0.5f * float(1 + rep % 2);
    decayOnly.push_back(TimedJob(generator, in, engines));
    // Stops the benchmark instead of reporting a rerun that did more than the decay-only work.
    if (generator && generator->LastRun().roomTable)
      throw std::logic_error("a decay-only change rebuilt the room table");
  }

  // The explicit return type keeps this a reference into the run; without it each call would copy
  // the generator's times.
  const auto& g = [](const JobRun& r) -> const GeneratorTimes& { return r.times.generator; };
  // The values are positional and must follow the field order of SynthStageSeconds.
  result.wall = {MedianOf(full, [&](const JobRun& r) { return g(r).roomTableWall; }),
                 MedianOf(full, [&](const JobRun& r) { return g(r).envelopeWall; }),
                 MedianOf(full, [&](const JobRun& r) { return g(r).decayWall; }),
                 MedianOf(full, [&](const JobRun& r) { return g(r).trimWall; }),
                 MedianOf(full, [](const JobRun& r) { return r.times.post; }),
                 MedianOf(full, [](const JobRun& r) { return r.times.engines; })};
  result.cpu = {MedianOf(full, [&](const JobRun& r) { return g(r).roomTable; }),
                MedianOf(full, [&](const JobRun& r) { return g(r).envelope; }),
                MedianOf(full, [&](const JobRun& r) { return g(r).decay; }),
                MedianOf(full, [&](const JobRun& r) { return g(r).trim; }),
                result.wall.post,
                result.wall.engines};
  result.fullWall = MedianOf(full, [](const JobRun& r) { return r.wall; });
  result.fullCpu = MedianOf(full, [](const JobRun& r) { return r.cpu; });
  // Taken from the reruns, unlike the decay entry in `result.wall`, which belongs to the full
  // recompute.
  result.decayWall = MedianOf(decayOnly, [&](const JobRun& r) { return g(r).decayWall; });
  result.decayOnlyWall = MedianOf(decayOnly, [](const JobRun& r) { return r.wall; });
  result.decayOnlyCpu = MedianOf(decayOnly, [](const JobRun& r) { return r.cpu; });
  return result;
}

// Turns seconds into milliseconds with one decimal, 0.0123 into "12.3". Only a negative value
// means not measured; zero prints as "0.0".
std::string DisplayCell(double seconds) {
  if (seconds < 0) return "-";
  char cell[32];
  std::snprintf(cell, sizeof cell, "%.1f", seconds * 1e3);
  return cell;
}

}  // namespace

std::vector<SynthPresetResult> RunSynthBench(const SynthBenchOptions& options, std::FILE* progress) {
  // Slots run in the order given, and a slot listed twice is measured twice.
  std::vector<int> slots = options.presets;
  if (slots.empty())
    for (int i = 0; i < kFactoryPresetCount; ++i) slots.push_back(i);
  std::vector<SynthPresetResult> results;
  for (int slot : slots) {
    results.push_back(BenchPreset(slot, options));
    if (progress) {
      const SynthPresetResult& r = results.back();
      std::fprintf(progress,
                   "%2d %-22s N %7d  full %6.1f ms wall %6.1f ms CPU  decay-only %6.1f ms wall %6.1f ms CPU\n",
                   r.preset, r.name.c_str(), r.n, r.fullWall * 1e3, r.fullCpu * 1e3, r.decayOnlyWall * 1e3,
                   r.decayOnlyCpu * 1e3);
      // Shows each line as soon as its preset is done, even when the stream is buffered.
      std::fflush(progress);
    }
  }
  return results;
}

// `sampleRate` must be the rate the benchmark ran at, since it turns sample counts into seconds:
// 96000 samples at 48000 print as 2.00.
std::string SynthBenchTable(const std::vector<SynthPresetResult>& results, int sampleRate) {
  std::string table =
      "| # | preset | N | IR s | room table | envelope | decay | trim | post | engines | full wall | full CPU "
      "| decay-only: decay | decay-only wall | decay-only CPU | display |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const SynthPresetResult& r : results) {
    char line[512];
    // The arguments must keep the order of the heading's columns; only the room table and decay
    // cells take two values, elapsed and CPU.
    std::snprintf(line, sizeof line,
                  "| %d | %s | %d | %.2f | %.1f / %.1f | %.1f | %.1f / %.1f | %.1f | %.1f | %.1f | %.1f | %.1f "
                  "| %.1f | %.1f | %.1f | %s |\n",
                  r.preset, r.name.c_str(), r.n, double(r.irLength) / sampleRate, r.wall.roomTable * 1e3,
                  r.cpu.roomTable * 1e3, r.wall.envelope * 1e3, r.wall.decay * 1e3, r.cpu.decay * 1e3,
                  r.wall.trim * 1e3, r.wall.post * 1e3, r.wall.engines * 1e3, r.fullWall * 1e3, r.fullCpu * 1e3,
                  r.decayWall * 1e3, r.decayOnlyWall * 1e3, r.decayOnlyCpu * 1e3, DisplayCell(r.display).c_str());
    table += line;
  }
  table +=
      "\nTimes in ms, medians. \"a / b\": elapsed / process CPU. Full: fresh generator, every stage. "
      "Decay-only: cached generator in \"Fast\" mode after a change of \"High Decay\" (decay, trim, "
      "post-processing and two engines). Display: the impulse-response display's update for the final response "
      "(analysis and picture, CPU).\n";
  return table;
}

}  // namespace olvenna::bench
