/*
 * Times how long a parameter change takes to reach the sound, with the host's callbacks imitated
 * in real time. For each chosen preset RunResponseBench sets up a plug-in and a Player that feeds
 * it, then repeats each change in the table. Before every change Player::Silence runs the old
 * responses out at full speed; TimeToSwap then makes the change and calls blocks on schedule until
 * the swap count moves. The medians form one table row per preset, and some of them are held to
 * the 100 ms target.
 */
#include "bench/response_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/cpu_timer.h"
#include "plugin/factory_presets.h"
#include "plugin/olvenna.h"
#include "plugin/param_table.h"

namespace olvenna::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;
constexpr int kBlock = 64;
constexpr double kTargetSeconds = 0.100;

// The step is in the parameter's own units. decayOnly decides whether the longest preset is held
// to the target for this change.
struct Change {
  const char* what;
  int param;
  double step;
  bool decayOnly;
};

const Change kChanges[] = {
    {"High Decay (decay only)", kHighDecay, 1.0, true},
    {"Low Decay (decay only)", kLowDecay, 1.0, true},
    {"Time Stretch (shape)", kTimeStretch, 0.01, false},
    {"Size 0 (room)", RoomSizeIndex(0), 1.0, false},
    {"Low Cut Freq. (after the generator)", kLowCutFreq, 10.0, false},
};

// Holds a reference to the plug-in, which must outlive it. Each buffer carries the left channel in
// its first 64 samples and the right in the next 64.
class Player {
 public:
  explicit Player(Olvenna& plug) : mPlug(plug), mIn(2 * kBlock), mOut(2 * kBlock) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    // The noise is drawn once and the same block is played over and over, so no random numbers are
    // generated during timed calls.
    for (double& v : mIn) v = u(rng);
  }
  void Block() {
    double* ins[2] = {mIn.data(), mIn.data() + kBlock};
    double* outs[2] = {mOut.data(), mOut.data() + kBlock};
    mPlug.ProcessBlock(ins, outs, kBlock);
  }
  // As fast as possible: lets a replaced pair ring out between measurements.
  void Silence(long samples) {
    std::fill(mIn.begin(), mIn.end(), 0.0);
    // Rounds up to whole blocks: 48000 samples take 750 calls, 48001 take 751.
    for (long s = 0; s < samples; s += kBlock) Block();
    std::mt19937 rng(22);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    for (double& v : mIn) v = u(rng);
  }

 private:
  Olvenna& mPlug;
  std::vector<double> mIn, mOut;
};

// Seconds from the change to the callback that swaps its result in, the host
// calling back every block period.
double TimeToSwap(Olvenna& plug, Player& player, const Change& c, int direction) {
  const IParam* p = plug.GetParam(c.param);
  const double v = p->Value();
  double next = v + direction * c.step;
  // Turns back at either end of the range, so that the change is a real one and not cut off at the
  // limit.
  if (next > p->GetMax() || next < p->GetMin()) next = v - direction * c.step;
  // Read before the change is made, so a swap in the very first callback is noticed.
  const int swaps = plug.IrSwaps();
  const std::chrono::duration<double> period(double(kBlock) / kRate);
  const Clock::time_point t0 = Clock::now();
  plug.SetParameterValue(c.param, next);
  Clock::time_point due = t0;
  for (int calls = 0; calls < 100000; ++calls) {
    player.Block();
    // Checked straight after the block, so the time includes the swapping callback but not the
    // sleep that would follow.
    if (plug.IrSwaps() != swaps) return std::chrono::duration<double>(Clock::now() - t0).count();
    // The due time advances from its own last value, not from the present, so a late callback
    // doesn't delay the later ones. One period is 64 / 48000 s, about 1.33 ms.
    due += std::chrono::duration_cast<Clock::duration>(period);
    std::this_thread::sleep_until(due);
  }
  // No swap within 100000 callbacks, about 133 s of audio; the negative value marks this for the
  // caller.
  return -1.0;
}

}  // namespace

bool RunResponseBench(int repetitions, int longest, std::string& report) {
  const int reps = std::max(repetitions, 1);
  const int presets[] = {0, FindFactoryPreset("Hall"), FindFactoryPreset("Hall-grand"), longest};
  bool met = true;
  char line[320];
  report += "## Time until a change is heard (48 kHz, block 64 in real time, ms, median of " + std::to_string(reps) +
            ")\n\n"
            "From the parameter change to the callback that swaps the new response in: the worker's pick-up (it "
            "looks every 5 ms), the computation and the swap; the replaced response has rung out before each change. "
            "Targets: decay-only changes of the longest preset and every change of \"Default\" within 100 ms.\n\n"
            "| preset | response s |";
  for (const Change& c : kChanges) report += std::string(" ") + c.what + " |";
  report += "\n|---|---|";
  for (size_t i = 0; i < std::size(kChanges); ++i) report += "---|";
  report += "\n";
  for (int preset : presets) {
    // A new instance for each preset keeps the parameter changes of one row out of the next.
    Olvenna plug;
    plug.RestorePreset(preset);
    plug.PrepareToProcess(kRate, kBlock);
    plug.Activate(true);
    Player player(plug);
    for (int i = 0; i < 100; ++i) player.Block();
    const std::string_view name = FactoryPresetAt(preset).mName;
    std::snprintf(line, sizeof line, "| %.*s | %.2f |", int(name.size()), name.data(),
                  double(plug.ActiveIrLength()) / kRate);
    std::string row = line;
    int replacedLength = 0;
    for (const Change& c : kChanges) {
      std::vector<double> times;
      for (int r = 0; r < reps; ++r) {
        // The pair replaced by the last change rings for its own length,
        // which a decay change may have made longer than the new one's.
        player.Silence(std::max(plug.ActiveIrLength(), replacedLength) + kRate);
        // Noted before the change, since the response active now is the one about to be replaced
        // and must have rung out before the next round.
        replacedLength = plug.ActiveIrLength();
        // Alternating directions keep the value near its start: away from the range limits, every
        // second repetition undoes the one before.
        times.push_back(TimeToSwap(plug, player, c, r % 2 == 0 ? 1 : -1));
      }
      const double t = Median(times);
      const bool targeted = preset == 0 || (preset == longest && c.decayOnly);
      // A median of -1 means no swap came, and without the lower bound it would pass as under 100
      // ms.
      const bool ok = t >= 0 && t <= kTargetSeconds;
      if (targeted) met = met && ok;
      std::snprintf(line, sizeof line, " %.0f%s |", t * 1e3, targeted ? (ok ? " (met)" : " (NOT met)") : "");
      row += line;
    }
    row += "\n";
    report += row;
    std::fputs(row.c_str(), stdout);
    std::fflush(stdout);
  }
  report += "\n";
  return met;
}

}  // namespace olvenna::bench
