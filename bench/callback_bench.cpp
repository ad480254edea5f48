#include "bench/callback_bench.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "bench/cpu_timer.h"
#include "engine/input_guard.h"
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

// The callback's conversion without the rule, out of line like the rule's.
[[gnu::noinline]] void BareConversion(const double* in, float* out, int64_t count) { std::copy(in, in + count, out); }

// The callback's pass over the input alone, in calls of `block` frames of
// both channels of noise: CPU ns per sample, with the rule or as the bare
// conversion.
double InputPassNs(int block, bool guard) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  std::vector<double> in(size_t(2 * kRate));
  for (double& x : in) x = u(rng);
  std::vector<float> out(static_cast<size_t>(block));
  volatile float sink = 0;
  constexpr int kSweeps = 20;
  const double t0 = ThreadCpuSeconds();
  for (int s = 0; s < kSweeps; ++s) {
    for (size_t at = 0; at + size_t(block) <= in.size(); at += size_t(block)) {
      if (guard)
        GuardInput(in.data() + at, out.data(), block);
      else
        BareConversion(in.data() + at, out.data(), block);
      sink = sink + out[size_t(block) - 1];
    }
  }
  return (ThreadCpuSeconds() - t0) * 1e9 / (double(kSweeps) * double(in.size() / size_t(block) * size_t(block)));
}

// The rule for bad input samples against the same callback without it, on
// one instance (default preset, noise, block 64): runs of 10 s of audio with
// the rule on and off in turn, the order swapped every pair, so that the
// machine's load falls on both alike; the cost is the median of the pairs'
// ratios.
bool InputGuardRow(int reps, std::string& report) {
  constexpr int kBlock = 64;
  constexpr double kTarget = 0.02;
  Olvenna plug;
  plug.PrepareToProcess(kRate, kBlock);
  plug.CompletePendingIr();
  CallbackMs(plug, kBlock, 1.0, false);  // warm caches and branch history
  std::vector<double> on, off, ratio, passOn, passOff;
  for (int r = 0; r < std::max(5 * reps, 15); ++r) {
    passOn.push_back(InputPassNs(kBlock, true));
    passOff.push_back(InputPassNs(kBlock, false));
    double ms[2];
    for (int k = 0; k < 2; ++k) {
      const bool guard = (k == 0) == (r % 2 == 0);
      plug.SetInputGuardForMeasurement(guard);
      ms[guard ? 0 : 1] = CallbackMs(plug, kBlock, 10.0, false);
    }
    on.push_back(ms[0]);
    off.push_back(ms[1]);
    ratio.push_back(ms[0] / ms[1] - 1.0);
  }
  plug.SetInputGuardForMeasurement(true);
  const double cost = Median(ratio);
  const bool ok = cost <= kTarget;
  char text[640];
  std::snprintf(text, sizeof text,
                "Bad input samples (NaN, infinities, beyond +120 dBFS) taken as silence or limited in the "
                "callback's pass over the input, against the same callback without it: %zu alternating runs "
                "of 10 s, one thread, %u cores (shared with other work); CPU ms per second of audio. The pass "
                "alone: CPU ns per input sample, with the rule / as the bare conversion to float.\n\n"
                "| block | with the rule | without | cost | target | | the pass alone, ns a sample |\n"
                "|---|---|---|---|---|---|---|\n"
                "| %d | %.3f | %.3f | %+.2f %% | <= 2 %% | %s | %.3f / %.3f |\n\n",
                ratio.size(), std::max(1u, std::thread::hardware_concurrency()), kBlock, Median(on), Median(off),
                cost * 100, ok ? "met" : "missed", Median(passOn), Median(passOff));
  report += text;
  std::fputs(text, stdout);
  return ok;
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
  report +=
      "## Plug-in callback (default preset, stereo, 48 kHz, CPU ms per second of audio)\n\n"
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
    std::snprintf(line, sizeof line, "| %d | %.2f | %.2f | %s | %.3f | %.3f | <= 0.10 | %s |\n", block, a, response,
                  pre, b, b / a, ok ? "met" : "missed");
    report += line;
    std::fputs(line, stdout);
    met = met && ok;
  }
  report += "\n";
  return InputGuardRow(reps, report) && met;
}

}  // namespace olvenna::bench
