/*
 * Times plug-in instances in two ways: construction and destruction alone, and the longer sequence
 * by which a host reopens a stored project. RunLoadingBench first makes and drops bare instances,
 * then prepares one stored state per preset and replays it through fresh instances at two block
 * sizes. Beside the times it counts response computations: creation is judged by clock and count,
 * the opening rows by the count alone. Rows go both to the report and to standard output, and a
 * missed target in one of them turns the returned result false.
 */
#include "bench/loading_bench.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "bench/cpu_timer.h"
#include "plugin/factory_presets.h"
#include "plugin/olvenna.h"

namespace olvenna::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Creating an instance: target 30 ms (a trivial plug-in takes 17 ms in a
// JUCE host, which adds its own share).
constexpr double kCreateTarget = 0.030;

// The state a host stores for an instance holding `preset`.
std::vector<uint8_t> StoredState(int preset) {
  Olvenna source;
  source.RestorePreset(preset);
  std::vector<uint8_t> state;
  source.SerializeState(state);
  return state;
}

struct Opening {
  double seconds = 0;
  int computations = 0;
};

// Create, restore the stored state, set up at 48 kHz and activate; the time
// until the instance could play its response.
Opening OpenProject(const std::vector<uint8_t>& state, int block) {
  Opening o;
  // The clock starts before construction and is read before the counters and before the instance
  // is destroyed, so neither adds to the figure.
  const Clock::time_point t0 = Clock::now();
  auto plug = std::make_unique<Olvenna>();
  plug->UnserializeState(state.data(), state.size());
  plug->PrepareToProcess(48000, block);
  plug->Activate(true);
  o.seconds = Since(t0);
  o.computations = plug->IrComputationsAtSetUp() + plug->IrComputationsStarted();
  return o;
}

}  // namespace

bool RunLoadingBench(int repetitions, int longest, std::string& report) {
  // At least one repetition, so that Median gets a value and the computation count comes from a
  // real opening.
  const int reps = std::max(repetitions, 1);
  char line[256];
  bool met = true;
  std::vector<double> create, destroy;
  int createComputations = 0;  // the most any instance ran before it was destroyed
  // Ten rounds at least: 3 asked for still gives 10, while 20 gives 20.
  for (int r = 0; r < std::max(reps, 10); ++r) {
    const Clock::time_point t0 = Clock::now();
    auto plug = std::make_unique<Olvenna>();
    create.push_back(Since(t0));
    // Read while the instance still exists; taking the maximum lets a single instance that
    // computed something miss the target.
    createComputations = std::max(createComputations, plug->IrComputationsAtSetUp() + plug->IrComputationsStarted());
    const Clock::time_point t1 = Clock::now();
    plug.reset();
    destroy.push_back(Since(t1));
  }
  const double created = Median(create);
  const bool createOk = created <= kCreateTarget && createComputations == 0;
  met = met && createOk;
  report +=
      "## Opening instances (wall time, median)\n\n"
      "Creating an instance computes nothing; a host that opens a project restores the state, sets up and "
      "activates, which computes the response once, at the project's rate.\n\n"
      "| what | ms | computations | target | |\n|---|---|---|---|---|\n";
  std::snprintf(line, sizeof line,
                "| create an instance | %.2f | %d | <= 30 ms, 0 computations | %s |\n| destroy it | %.2f | | | |\n",
                created * 1e3, createComputations, createOk ? "met" : "NOT met", Median(destroy) * 1e3);
  report += line;
  std::fputs(line, stdout);
  for (int preset : {FindFactoryPreset("Hall"), longest}) {
    const std::vector<uint8_t> state = StoredState(preset);
    for (int block : {512, 64}) {
      std::vector<double> times;
      int computations = 0;
      for (int r = 0; r < reps; ++r) {
        const Opening o = OpenProject(state, block);
        times.push_back(o.seconds);
        computations = std::max(computations, o.computations);
      }
      const std::string_view name = FactoryPresetAt(preset).mName;
      // The count is the largest of the repetitions: openings with 1, 2 and 1 computations give 2,
      // and the row misses.
      const bool ok = computations == 1;
      met = met && ok;
      std::snprintf(line, sizeof line,
                    "| create + restore \"%.*s\" + set up (48 kHz, block %d) + activate | %.1f | %d | 1 | %s |\n",
                    int(name.size()), name.data(), block, Median(times) * 1e3, computations, ok ? "met" : "NOT met");
      report += line;
      std::fputs(line, stdout);
    }
  }
  report += "\n";
  return met;
}

}  // namespace olvenna::bench
