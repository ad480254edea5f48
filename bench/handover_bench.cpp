#include "bench/handover_bench.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/callback_bench.h"
#include "bench/cpu_timer.h"
#include "plugin/factory_presets.h"
#include "plugin/olvenna.h"

namespace olvenna::bench {
namespace {

constexpr double kSteadySeconds = 3.0;
// "No extra cost" once the outgoing pair is gone, within what two runs of
// the same steady state differ by on a shared machine.
constexpr double kAfterTolerance = 0.05;

// CPU ms per second of audio: before the change, while the outgoing pair
// rings out, and after it has been let go.
struct HandoverCost {
  double steady = 0, ringing = 0, after = 0;
  double ringSeconds = 0;  // the outgoing response's length
  bool swapped = false;
};

// Moves "High Decay" one step (down at the top of its range): a shaping
// change, so a new response is computed.
void NudgeHighDecay(Olvenna& plug, int direction) {
  const IParam* p = plug.GetParam(kHighDecay);
  const double v = p->Value();
  plug.SetParameterValue(kHighDecay, v + (v + direction > p->GetMax() ? -direction : direction));
}

// One change on a running instance. The first callback after the change
// launches the computation; once the worker has finished, the next callback
// swaps the result in, and from that callback on the outgoing pair rings for
// its response's length, one internal block (the host block here) per call.
HandoverCost MeasureOneChange(Olvenna& plug, int block, int direction) {
  HandoverCost c;
  const double oneCall = (0.5 + 1.0) * block / kCallbackRate;
  c.steady = CallbackMs(plug, block, kSteadySeconds, false);
  const int outgoing = plug.ActiveIrLength();
  NudgeHighDecay(plug, direction);
  CallbackMs(plug, block, oneCall, false);  // launches
  plug.WaitForIrWorker();
  const bool ready = plug.BackReady();
  const long ringCalls = (long(outgoing) + block - 1) / block;
  c.ringSeconds = double(outgoing) / kCallbackRate;
  c.ringing = CallbackMs(plug, block, (double(ringCalls) + 0.5) * block / kCallbackRate, false);
  c.swapped = ready && !plug.BackReady();
  c.after = CallbackMs(plug, block, kSteadySeconds, false);
  return c;
}

HandoverCost MedianCost(std::string_view preset, int block, int repetitions) {
  Olvenna plug;
  plug.PrepareToProcess(kCallbackRate, block);
  if (!preset.empty()) plug.RestorePreset(FindFactoryPreset(preset));
  plug.CompletePendingIr();
  CallbackMs(plug, block, 1.0, false);  // warm caches and the output stage
  std::vector<double> steady, ringing, after;
  HandoverCost m;
  m.swapped = true;
  for (int r = 0; r < repetitions; ++r) {
    const HandoverCost c = MeasureOneChange(plug, block, r % 2 == 0 ? 1 : -1);
    steady.push_back(c.steady);
    ringing.push_back(c.ringing);
    after.push_back(c.after);
    m.ringSeconds = c.ringSeconds;
    m.swapped = m.swapped && c.swapped;
  }
  m.steady = Median(steady);
  m.ringing = Median(ringing);
  m.after = Median(after);
  return m;
}

}  // namespace

bool RunHandoverBench(int repetitions, std::string& report) {
  report +=
      "## Callback while a replaced response rings out (stereo noise, 48 kHz, CPU ms per second of audio)\n\n"
      "\"High Decay\" moves by 1 dB/s; once the worker has finished, the callback swaps the new pair in and "
      "the outgoing pair rings out on silence for its response's length. Targets: while it rings at most 2x "
      "the steady cost; after it no extra cost (within 5 %).\n\n"
      "| preset | block | ring-out s | steady | while ringing | after | ringing / steady | target | after vs "
      "steady | target | |\n|---|---|---|---|---|---|---|---|---|---|---|\n";
  bool met = true;
  char line[320];
  for (std::string_view preset : {std::string_view(), std::string_view("Hall")}) {
    for (int block : {64, 512}) {
      const HandoverCost c = MedianCost(preset, block, repetitions);
      const double ratio = c.ringing / c.steady, extra = c.after / c.steady - 1.0;
      const bool ok = c.swapped && ratio <= 2.0 && extra <= kAfterTolerance;
      met = met && ok;
      const std::string_view name = preset.empty() ? "default" : preset;
      std::snprintf(line, sizeof line,
                    "| %.*s | %d | %.2f | %.2f | %.2f | %.2f | %.2f | <= 2 | %+.1f %% | 0 (<= +5 %%) | %s%s |\n",
                    int(name.size()), name.data(), block, c.ringSeconds, c.steady, c.ringing, c.after, ratio,
                    extra * 100.0, ok ? "met" : "missed", c.swapped ? "" : " (no swap seen)");
      report += line;
      std::fputs(line, stdout);
    }
  }
  report += "\n";
  return met;
}

}  // namespace olvenna::bench
