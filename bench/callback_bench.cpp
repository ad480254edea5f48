/*
 * Measures the CPU time that Olvenna's ProcessBlock takes on noise and on silence, and checks that
 * silence costs at most a tenth of noise. RunCallbackBench makes a new plug-in for every
 * repetition, times noise first, then feeds untimed silence until the plug-in reports a silent
 * output, and times silence last. The order matters: the silent figure is meant for a plug-in in
 * which the noise has died away. Medians over the repetitions go to the report and to standard
 * output.
 */
#include "bench/callback_bench.h"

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

namespace olvenna::bench {
namespace {

constexpr int kRate = kCallbackRate;

// Feeds silence until the callback skips its work (LastOutputSilent), at
// most `limitSeconds`; returns the seconds it took, or -1 if it never did.
double SilenceUntilSkipping(Olvenna& plug, int block, double limitSeconds) {
  std::vector<double> zeros(size_t(block) * 2, 0.0), out(size_t(block) * 2);
  double* ins[2] = {zeros.data(), zeros.data() + block};
  double* outs[2] = {out.data(), out.data() + block};
  // Rounds down to whole blocks, so a limit shorter than one block makes no call and gives -1. The
  // smallest success is one block, 64 / 48000 = 0.0013 s, so a negative result cannot be mistaken
  // for a time.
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
    // The span is a whole number of blocks (93 x 512 = 47616 at block 512), so the offset wraps to
    // 0 exactly at the end and no block reads past the buffers. This needs a block of 1 to kRate
    // samples.
    const size_t at = size_t(c) * size_t(block) % span;
    double* ins[2] = {il.data() + at, ir.data() + at};
    plug.ProcessBlock(ins, outs, block);
  }
  // Divides by the audio really processed, not by `seconds`: 10 s at block 512 is 937 calls, or
  // 9.995 s.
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
    // A single repetition that never skipped makes the whole row "never" and fails it; a median
    // alone could hide its -1.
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

}  // namespace olvenna::bench
