/*
 * Times stereo convolution engines on prepared noise; the comparison run also checks their output
 * against a direct sum. A Feed owns one convolver and its input, warms it up on construction and
 * is then stepped block by block, so its history and its place in the stage cycle carry on from
 * one slice to the next. The comparison interleaves slices of three feeds, takes medians, and
 * passes the per-call times to Distribute, which finds the dearest position in the cycle. The cap
 * sweep reuses the same parts for one engine at thirteen cap values. Both append markdown rows and
 * fold the rows' verdicts into the returned bool.
 */
#include "bench/convolution_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "bench/cpu_timer.h"
#include "bench/stereo_convolvers.h"
#include "engine/convolution.h"
#include "engine/denormal_guard.h"

namespace olvenna::bench {
namespace {

constexpr int kRate = 48000;
constexpr int kDefaultCap = 4;  // "Max FFT Pow"'s default
constexpr double kZitaShareTarget = 0.5;
constexpr double kWorstCallTarget = 0.15;  // of the block period

// Noise made before any clock starts, read round-robin.
class NoiseSource {
 public:
  // mR takes its size from mL, so mL must stay declared before mR: members are initialised in
  // declaration order.
  NoiseSource(int block, uint32_t seed) : mBlock(block), mL(size_t(block) * kBlocks), mR(mL.size()) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    for (size_t i = 0; i < mL.size(); ++i) mL[i] = u(rng), mR[i] = u(rng);
  }
  const float* Left(long call) const { return mL.data() + size_t(call % kBlocks) * size_t(mBlock); }
  const float* Right(long call) const { return mR.data() + size_t(call % kBlocks) * size_t(mBlock); }

 private:
  // Both channels wrap after 997 blocks. As 997 is prime, the wrap does not fall in step with a
  // stage cycle: with a cycle of 64 calls, a noise block meets the same cycle position again only
  // after 997 x 64 = 63808 calls.
  static constexpr long kBlocks = 997;
  int mBlock;
  AlignedVector<float> mL, mR;
};

// One convolver fed continuously: warmed up until its input history is full
// of noise (silent history costs nothing, so a fresh engine would look
// cheap), then timed in slices.
class Feed {
 public:
  Feed(std::unique_ptr<StereoConvolver> conv, int block, long historySamples)
      : mConv(std::move(conv)), mBlock(block), mNoise(block, 3), mOutL(size_t(block)), mOutR(size_t(block)) {
    // A margin of 131072 samples on top of the history, plus one call for the rounding. For a 1 s
    // response at block 64: (48000 + 131072) / 64 + 1 = 2799 calls.
    const long warm = (historySamples + 2L * 65536) / block + 1;
    for (long c = 0; c < warm; ++c) Step();
  }
  void Step() {
    mConv->Process(mNoise.Left(mCall), mNoise.Right(mCall), mOutL.data(), mOutR.data());
    ++mCall;
  }
  // Process CPU ms per second of audio over `seconds`; per call thread CPU
  // seconds appended to `perCall` when given.
  double Slice(double seconds, std::vector<double>* perCall) {
    // At least one call, so the division below and the statistics on perCall have something to
    // work on. 0.5 s at block 64 gives 375 calls; a fraction of a block is dropped, and the result
    // is divided by the audio really processed.
    const long calls = std::max(1L, long(seconds * kRate / mBlock));
    // The process clock also counts CPU time spent on an engine's worker threads, which the thread
    // clock used per call leaves out.
    const double start = ProcessCpuSeconds();
    for (long c = 0; c < calls; ++c) {
      if (perCall) {
        const double t0 = ThreadCpuSeconds();
        Step();
        perCall->push_back(ThreadCpuSeconds() - t0);
      } else {
        Step();
      }
    }
    return (ProcessCpuSeconds() - start) * 1e3 / (double(calls) * mBlock / kRate);
  }
  long Calls() const { return mCall; }

 private:
  std::unique_ptr<StereoConvolver> mConv;
  int mBlock;
  NoiseSource mNoise;
  AlignedVector<float> mOutL, mOutR;
  long mCall = 0;
};

// Largest difference to the exact convolution, relative to the output's
// scale, on a spread of output samples.
double VerifyAgainstDirect(StereoConvolver& conv, const AlignedVector<float>& ir, int block) {
  // The noise outlasts the response by more than 262144 samples, so outputs that depend on the
  // whole response are among those compared. The length is then rounded up to whole blocks, with
  // zeros as the filling.
  const long len = long(ir.size()) + 4L * 65536 + 4L * block;
  const long padded = (len + block - 1) / block * block;
  std::vector<float> x(size_t(padded), 0.0f), y(size_t(padded), 0.0f);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  for (long i = 0; i < len; ++i) x[size_t(i)] = u(rng);
  std::vector<float> scratch(static_cast<size_t>(block));
  // Both channels get the same input, but only the left output is kept and compared. Output n is
  // held against the direct sum for n, so a convolver that adds latency shows up as an error.
  for (long pos = 0; pos < padded; pos += block)
    conv.Process(&x[size_t(pos)], &x[size_t(pos)], &y[size_t(pos)], scratch.data());
  double worst = 0, scale = 0;
  for (long k = 0; k < long(ir.size()); ++k) scale += double(ir[size_t(k)]) * ir[size_t(k)];
  // Uniform noise of width 1 has variance 1/12, and independent samples add in power, hence the
  // sum of squares over 12.
  scale = std::sqrt(scale / 12.0);  // rms of the output for unit-range noise
  // Each reference sample costs up to one multiplication per response sample, so only about 400
  // are checked. A 1 s response at block 64 gives padded = 310400 and a step of 776, which also
  // moves the offset within the block by 8 each time.
  const long step = std::max<long>(1, padded / 400);
  for (long n = 0; n < padded; n += step) {
    double ref = 0;
    for (long k = 0; k <= n && k < long(ir.size()); ++k) ref += double(ir[size_t(k)]) * x[size_t(n - k)];
    worst = std::max(worst, std::fabs(ref - double(y[size_t(n)])) / scale);
  }
  return worst;
}

// All fields are seconds of thread CPU time; the reports scale them to microseconds. worstPosition
// cannot exceed max, being a median of some of the same calls.
struct Distribution {
  double mean = 0, p99 = 0, max = 0, worstPosition = 0;
};

// Per-call statistics; the worst structural call is the largest per-position
// median over the cycle of the largest stage (a single call's maximum also
// holds whatever else the machine did then).
Distribution Distribute(const std::vector<double>& perCall, int cycle) {
  // Sorted in a copy, because the per-position pass below needs the calls in their original order.
  // perCall must not be empty: the last element is read and the mean divides by the size.
  std::vector<double> sorted = perCall;
  std::sort(sorted.begin(), sorted.end());
  Distribution d;
  for (double t : perCall) d.mean += t;
  d.mean /= double(perCall.size());
  // The index is rounded down: of 1000 calls it takes sorted[989].
  d.p99 = sorted[size_t(double(sorted.size() - 1) * 0.99)];
  d.max = sorted.back();
  // With a cycle of 4, position 1 gathers calls 1, 5, 9 and so on. Position 0 need not be the
  // cycle's start, since the warm-up ran before it; that shifts the positions but not their
  // maximum. It does require that perCall has no gaps, which holds because a timed feed is stepped
  // only inside its slices. A position without calls counts as 0.
  for (int p = 0; p < cycle; ++p) {
    std::vector<double> at;
    for (size_t i = size_t(p); i < perCall.size(); i += size_t(cycle)) at.push_back(perCall[i]);
    d.worstPosition = std::max(d.worstPosition, Median(at));
  }
  return d;
}

// How many calls pass until the largest stage has gathered one of its blocks: a stage of 4096 at
// block 64 gives 64. The plan must be made with the same block, length and cap as the timed
// engine, or the positions would mix different work. Never less than 1.
int LargestCycle(const AlignedVector<float>& ir, int block, int cap) {
  int m = 1;
  for (const PlannedStage& s : CheapestPlan(block, int32_t(ir.size()), cap).stages)
    m = std::max(m, s.blockSize / block);
  return m;
}

}  // namespace

bool RunConvolutionBench(const ConvolutionOptions& o, std::string& report) {
  // Held until the function returns, so checks, warm-ups and slices here all run under it.
  const DenormalGuard flush;
  bool allMet = true;
  char line[640];
  // 60 s and 3 repetitions give 6 slices of 10 s. The lower limits win over a short request: 1 s
  // in total still runs 4 slices of 0.5 s for each engine.
  const int slices = std::max(2 * o.repetitions, 4);
  const double slice = std::max(o.seconds / slices, 0.5);
  report +=
      "## Convolution (stereo, 48 kHz, default \"Max FFT Pow\" 4, CPU ms per second of audio)\n\n"
      "After a warm-up that fills the whole input history with noise, the engines run in alternating slices "
      "of " +
      std::to_string(slice).substr(0, 4) + " s (" + std::to_string(slices) +
      " each; medians), so that all meet the same load on a shared machine. Ours: the plug-in's pair on one "
      "set of spectra, cut by the cheapest plan within the call budget (the plan column: block x partitions "
      "per stage). Doubling: the same engine with the classic doubling cut and cap 4 (the layout before). "
      "Worst structural call: the largest per-position median over the largest stage's cycle. Errors: largest "
      "deviation from direct convolution in double, relative to the output rms. Targets for the 4 s and 20 s "
      "rows: ours <= 0.5 x zita, worst structural call <= 15 % of the block period.\n\n"
      "| IR | block | plan | ours | doubling cap 4 | zita-convolver | ours / zita | doubling / zita | "
      "ours per call mean / p99 / max (us) | worst structural call | error ours / zita | |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (double irSeconds : {1.0, 4.0, 20.0}) {
    const AlignedVector<float> ir = DecayingNoise(kRate, irSeconds, 1);
    for (int block : {64, 256, 512}) {
      // zita-convolver's output is checked before it is timed; a run whose
      // worker threads missed a block under load is repeated.
      double zitaError = 1e30;
      // Stops at the first error within 1e-4 and otherwise keeps the best of three. The verdict
      // below accepts up to 1e-3, so a reference between the two is retried but does not fail the
      // run.
      for (int attempt = 0; attempt < 3 && zitaError > 1e-4; ++attempt)
        zitaError = std::min(zitaError, VerifyAgainstDirect(*MakeZita(ir, block), ir, block));
      // Checked on an engine of its own; the timed one starts from a fresh state in its Feed.
      const double oursError = VerifyAgainstDirect(*MakeOurs(ir, block, kDefaultCap), ir, block);

      Feed ours(MakeOurs(ir, block, kDefaultCap), block, long(ir.size()));
      Feed doubling(MakeOursDoubling(ir, block, kDefaultCap), block, long(ir.size()));
      Feed zita(MakeZita(ir, block), block, long(ir.size()));
      std::vector<double> msOurs, msDoubling, msZita, ratio, perCall;
      // The engines take turns within each pass, so a ratio compares two neighbouring slices and a
      // slow spell of the machine largely cancels out. The ours / zita column is the median of
      // these ratios and can differ from the quotient of the two medians, which is how the
      // doubling column is formed.
      for (int s = 0; s < slices; ++s) {
        msOurs.push_back(ours.Slice(slice, &perCall));
        msZita.push_back(zita.Slice(slice, nullptr));
        msDoubling.push_back(doubling.Slice(slice, nullptr));
        ratio.push_back(msOurs.back() / msZita.back());
      }
      const double period = double(block) / kRate;
      const Distribution d = Distribute(perCall, LargestCycle(ir, block, kDefaultCap));
      const double a = Median(msOurs), b = Median(msDoubling), z = Median(msZita), r = Median(ratio);
      const bool targeted = irSeconds >= 4.0;
      // The 1 s rows are judged on accuracy alone. For the others at block 64 the period is 1333
      // us, so the worst structural call may take 200 us.
      const bool ok = oursError <= 1e-4 &&
                      (!targeted || (r <= kZitaShareTarget && d.worstPosition <= kWorstCallTarget * period));
      allMet = allMet && ok && zitaError <= 1e-3;
      std::snprintf(
          line, sizeof line,
          "| %.0f s | %d | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f / %.1f / %.1f | %.1f us = %.1f %% | "
          "%.1e / %.1e | %s |\n",
          irSeconds, block, DescribeOurPlan(ir, block, kDefaultCap).c_str(), a, b, z, r, b / z, d.mean * 1e6,
          d.p99 * 1e6, d.max * 1e6, d.worstPosition * 1e6, 100.0 * d.worstPosition / period, oursError, zitaError,
          targeted ? (ok ? "met" : "NOT met") : "");
      report += line;
      std::fputs(line, stdout);
      std::fflush(stdout);
    }
  }
  report += "\n";
  return allMet;
}

// Every "Max FFT Pow" must stay usable for the longest response the plug-in
// makes (about 20 s at 48 kHz) at a small block: whatever the setting, the
// plan keeps the cost per call bounded.
bool RunCapSweepBench(const ConvolutionOptions& o, std::string& report) {
  const DenormalGuard flush;
  constexpr int kBlock = 64;
  constexpr double kTarget = 0.25;  // of real time, stereo
  const AlignedVector<float> ir = DecayingNoise(kRate, 20.0, 1);
  const double period = double(kBlock) / kRate;
  // At most 30 s per cap, as the sweep repeats the measurement for thirteen caps; at block 64 that
  // is 22500 calls.
  const double seconds = std::min(o.seconds, 30.0);
  bool met = true;
  char line[512];
  report += "## Convolution cost per \"Max FFT Pow\" (20 s response, stereo, block 64, 48 kHz, " +
            std::to_string(int(seconds)) +
            " s of noise after the history is full)\n\n"
            "Plan: the stages the engine uses (block x partitions); a cap below what the call budget allows is "
            "raised to it. Worst structural call: largest per-position median over the largest stage's cycle; max: "
            "the single dearest call. Target: at most 25 % of real time for every cap.\n\n"
            "| cap | plan | CPU % of real time | mean call (us) | worst structural call | max call | target |\n"
            "|---|---|---|---|---|---|---|\n";
  for (int cap = 0; cap <= 12; ++cap) {
    // A new engine for each cap, warmed up over the full 960000-sample history before Slice starts
    // its clock.
    Feed feed(MakeOurs(ir, kBlock, cap), kBlock, long(ir.size()));
    std::vector<double> perCall;
    const double ms = feed.Slice(seconds, &perCall);
    const Distribution d = Distribute(perCall, LargestCycle(ir, kBlock, cap));
    // Milliseconds per second of audio over 1000 is the share of real time: 250 ms gives 0.25,
    // just within the target. A cap that misses it fails the whole sweep, but the remaining rows
    // are still measured.
    const double share = ms / 1e3;
    const bool ok = share <= kTarget;
    met = met && ok;
    std::snprintf(
        line, sizeof line, "| %d | %s | %.1f %% | %.1f | %.1f us = %.1f %% of %.2f ms | %.1f us = %.1f %% | %s |\n",
        cap, DescribeOurPlan(ir, kBlock, cap).c_str(), 100.0 * share, d.mean * 1e6, d.worstPosition * 1e6,
        100.0 * d.worstPosition / period, period * 1e3, d.max * 1e6, 100.0 * d.max / period, ok ? "met" : "NOT met");
    report += line;
    std::fputs(line, stdout);
    std::fflush(stdout);
  }
  report += "\n";
  return met;
}

}  // namespace olvenna::bench
