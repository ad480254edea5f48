#include "bench/convolution_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "bench/cpu_timer.h"
#include "bench/stereo_convolvers.h"
#include "engine/convolution.h"

namespace olvenna::bench {
namespace {

constexpr int kRate = 48000;

struct RunStats {
  double msPerSecond = 0;       // process CPU ms per second of audio (all threads)
  std::vector<double> perCall;  // thread CPU seconds of each call
};

// Streams `seconds` of noise through the convolver.
RunStats Run(StereoConvolver& conv, int block, double seconds, bool perCall) {
  const size_t n = size_t(block);
  AlignedVector<float> inL(n), inR(n), outL(n), outR(n);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  const long calls = long(seconds * kRate / block);
  RunStats r;
  if (perCall) r.perCall.reserve(size_t(calls));
  const double start = ProcessCpuSeconds();
  for (long c = 0; c < calls; ++c) {
    for (size_t i = 0; i < n; ++i) {
      inL[i] = u(rng);
      inR[i] = u(rng);
    }
    if (perCall) {
      const double t0 = ThreadCpuSeconds();
      conv.Process(inL.data(), inR.data(), outL.data(), outR.data());
      r.perCall.push_back(ThreadCpuSeconds() - t0);
    } else {
      conv.Process(inL.data(), inR.data(), outL.data(), outR.data());
    }
  }
  r.msPerSecond = (ProcessCpuSeconds() - start) * 1e3 / (double(calls) * block / kRate);
  return r;
}

// Largest difference to the exact convolution, relative to the output's
// scale, on a spread of output samples; also finds the latency.
double VerifyAgainstDirect(StereoConvolver& conv, const AlignedVector<float>& ir, int block) {
  const long len = long(ir.size()) + 4L * 8192 + 4L * block;
  const long padded = (len + block - 1) / block * block;
  std::vector<float> x(size_t(padded), 0.0f), y(size_t(padded), 0.0f);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  for (long i = 0; i < len; ++i) x[size_t(i)] = u(rng);
  std::vector<float> scratch(static_cast<size_t>(block));
  for (long pos = 0; pos < padded; pos += block)
    conv.Process(&x[size_t(pos)], &x[size_t(pos)], &y[size_t(pos)], scratch.data());
  double worst = 0, scale = 0;
  for (long k = 0; k < long(ir.size()); ++k) scale += double(ir[size_t(k)]) * ir[size_t(k)];
  scale = std::sqrt(scale / 12.0);  // rms of the output for unit-range noise
  const long step = std::max<long>(1, padded / 400);
  for (long n = 0; n < padded; n += step) {
    double ref = 0;
    for (long k = 0; k <= n && k < long(ir.size()); ++k) ref += double(ir[size_t(k)]) * x[size_t(n - k)];
    worst = std::max(worst, std::fabs(ref - double(y[size_t(n)])) / scale);
  }
  return worst;
}

struct Distribution {
  double mean, p99, p999, max, worstPosition;
};

// Per-call statistics; the worst structural call is the largest per-position
// median over the cycle of the largest stage.
Distribution Distribute(const std::vector<double>& perCall, int cycle) {
  std::vector<double> sorted = perCall;
  std::sort(sorted.begin(), sorted.end());
  Distribution d{};
  for (double t : perCall) d.mean += t;
  d.mean /= double(perCall.size());
  d.p99 = sorted[size_t(double(sorted.size() - 1) * 0.99)];
  d.p999 = sorted[size_t(double(sorted.size() - 1) * 0.999)];
  d.max = sorted.back();
  for (int p = 0; p < cycle; ++p) {
    std::vector<double> at;
    for (size_t i = size_t(p); i < perCall.size(); i += size_t(cycle)) at.push_back(perCall[i]);
    d.worstPosition = std::max(d.worstPosition, Median(at));
  }
  return d;
}

int LargestCycle(const AlignedVector<float>& ir, int block, int cap) {
  ConvolutionPartitionedNonuniform<float> e(block, ir, cap);
  int m = 1;
  for (int i = 0; i < e.StageCount(); ++i) m = std::max(m, e.Stage(i).hostBlocksPerBlock);
  return m;
}

double MedianMs(int reps, const std::function<double()>& run) {
  std::vector<double> v;
  for (int i = 0; i < reps; ++i) v.push_back(run());
  return Median(v);
}

}  // namespace

bool RunConvolutionBench(const ConvolutionOptions& o, std::string& report) {
  bool allMet = true;
  char line[512];
  report +=
      "## Convolution (stereo, 48 kHz, CPU ms per second of audio, median of " + std::to_string(o.repetitions) +
      ")\n\n"
      "\"best\" is the cheapest cap whose worst structural call (largest per-position median over the largest "
      "stage's cycle) is within 15 % of the block period; \"cheapest\" ignores that condition (short run). "
      "Per-call figures are for the best cap. zita error: largest deviation from direct convolution relative to "
      "the output rms (re-checks after a glitch under load).\n\n"
      "| IR | block | ours cap 4 | ours best (cap) | cheapest (cap) | zita-convolver | uniform | best / zita | "
      "uniform / best | ours per call mean / p99 / p99.9 / max (us) | worst structural call | zita error (glitches) |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (double irSeconds : {1.0, 4.0, 20.0}) {
    const AlignedVector<float> ir = DecayingNoise(kRate, irSeconds, 1);
    for (int block : {64, 256, 512}) {
      // zita-convolver's output is checked before it is timed; a run whose
      // worker threads missed a block under load is repeated.
      double zitaError = 1e30;
      int zitaGlitches = 0;
      for (int attempt = 0; attempt < 3 && zitaError > 1e-4; ++attempt) {
        auto zitaCheck = MakeZita(ir, block);
        zitaError = std::min(zitaError, VerifyAgainstDirect(*zitaCheck, ir, block));
        if (zitaError > 1e-4) ++zitaGlitches;
      }
      // The best cap: the cheapest whose worst structural call stays within
      // 15 % of the block period (a cap whose transforms crackle is no
      // choice); the cheapest without that condition is reported too.
      const double period = double(block) / kRate;
      int bestCap = 4, cheapestCap = 4;
      double bestMs = 1e30, cheapestMs = 1e30;
      for (int cap = 1; cap <= 10; ++cap) {
        auto c = MakeOurs(ir, block, cap);
        const RunStats quick = Run(*c, block, std::min(o.seconds, 6.0), true);
        const double worst = Distribute(quick.perCall, LargestCycle(ir, block, cap)).worstPosition;
        if (quick.msPerSecond < cheapestMs) cheapestMs = quick.msPerSecond, cheapestCap = cap;
        if (worst <= 0.15 * period && quick.msPerSecond < bestMs) bestMs = quick.msPerSecond, bestCap = cap;
      }
      auto ours4 = MakeOurs(ir, block, 4);
      auto oursBest = MakeOurs(ir, block, bestCap);
      auto zita = MakeZita(ir, block);
      auto uniform = MakeUniform(ir, block);
      const double ms4 = MedianMs(o.repetitions, [&] { return Run(*ours4, block, o.seconds, false).msPerSecond; });
      RunStats last;
      const double msBest = MedianMs(o.repetitions, [&] {
        last = Run(*oursBest, block, o.seconds, true);
        return last.msPerSecond;
      });
      const double msZita = MedianMs(o.repetitions, [&] { return Run(*zita, block, o.seconds, false).msPerSecond; });
      // The uniform convolver costs the same every call: a shorter run is enough.
      const double msUniform =
          MedianMs(o.repetitions, [&] { return Run(*uniform, block, std::min(o.seconds, 4.0), false).msPerSecond; });
      const Distribution d = Distribute(last.perCall, LargestCycle(ir, block, bestCap));
      std::snprintf(line, sizeof line,
                    "| %.0f s | %d | %.2f | %.2f (%d) | %.2f (%d) | %.2f | %.1f | %.2f | %.1f | %.1f / %.1f / %.1f / %.1f | "
                    "%.1f us = %.1f %% of %.2f ms | %.1e (%d) |\n",
                    irSeconds, block, ms4, msBest, bestCap, cheapestMs, cheapestCap, msZita, msUniform, msBest / msZita, msUniform / msBest,
                    d.mean * 1e6, d.p99 * 1e6, d.p999 * 1e6, d.max * 1e6, d.worstPosition * 1e6,
                    100.0 * d.worstPosition / period, period * 1e3, zitaError, zitaGlitches);
      report += line;
      std::fputs(line, stdout);
      std::fflush(stdout);
      if (irSeconds >= 4.0 && msBest > 0.8 * msZita) allMet = false;
      if (irSeconds == 4.0 && block == 64 && msUniform < 5.0 * msBest) allMet = false;
      if (irSeconds == 20.0 && block == 64 && d.worstPosition > 0.15 * period) allMet = false;
      if (zitaError > 1e-3) allMet = false;
    }
  }
  report += "\n";
  return allMet;
}

// Every "Max FFT Pow" must stay usable for the longest response the plug-in
// makes (about 20 s at 48 kHz) at a small block: the engine raises a cap whose
// last stage would need too many partitions, so the cost per call stays
// bounded whatever the setting.
bool RunCapSweepBench(const ConvolutionOptions& o, std::string& report) {
  constexpr int kBlock = 64;
  constexpr double kTarget = 0.25;  // of real time, stereo
  const AlignedVector<float> ir = DecayingNoise(kRate, 20.0, 1);
  const double period = double(kBlock) / kRate;
  const double seconds = std::min(o.seconds, 30.0);
  bool met = true;
  char line[512];
  report +=
      "## Convolution cost per \"Max FFT Pow\" (20 s response, stereo, block 64, 48 kHz, " +
      std::to_string(int(seconds)) +
      " s of noise)\n\n"
      "Largest stage: the block and partition count the engine actually uses (raised where the chosen cap "
      "would need too many partitions). Worst structural call: largest per-position median over the largest "
      "stage's cycle; max: the single dearest call. Target: at most 25 % of real time for every cap.\n\n"
      "| cap | largest stage block (P) | stages | CPU % of real time | mean call (us) | worst structural call | "
      "max call | target |\n"
      "|---|---|---|---|---|---|---|---|\n";
  for (int cap = 0; cap <= 12; ++cap) {
    const ConvolutionPartitionedNonuniform<float> layout(kBlock, ir, cap);
    StageLayout last = layout.Stage(0);
    for (int i = 1; i < layout.StageCount(); ++i)
      if (layout.Stage(i).blockSize >= last.blockSize) last = layout.Stage(i);
    auto c = MakeOurs(ir, kBlock, cap);
    const RunStats r = Run(*c, kBlock, seconds, true);
    const Distribution d = Distribute(r.perCall, LargestCycle(ir, kBlock, cap));
    const double share = r.msPerSecond / 1e3;
    const bool ok = share <= kTarget;
    met = met && ok;
    std::snprintf(line, sizeof line,
                  "| %d | %d (%d) | %d | %.1f %% | %.1f | %.1f us = %.1f %% of %.2f ms | %.1f us = %.1f %% | %s |\n",
                  cap, last.blockSize, last.partitions, layout.StageCount(), 100.0 * share, d.mean * 1e6,
                  d.worstPosition * 1e6, 100.0 * d.worstPosition / period, period * 1e3, d.max * 1e6,
                  100.0 * d.max / period, ok ? "met" : "NOT met");
    report += line;
    std::fputs(line, stdout);
    std::fflush(stdout);
  }
  report += "\n";
  return met;
}

}  // namespace olvenna::bench
