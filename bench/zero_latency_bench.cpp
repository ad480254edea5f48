#include "bench/zero_latency_bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "bench/cpu_timer.h"
#include "bench/engine_cost.h"
#include "bench/stereo_convolvers.h"
#include "engine/convolution_zero_latency.h"
#include "engine/denormal_guard.h"

namespace olvenna::bench {
namespace {

constexpr int kRate = 48000;
constexpr int kCap = 4;  // "Max FFT Pow"'s default
constexpr double kZitaShareTarget = 0.3;
constexpr double kWorstCallTarget = 0.15;  // of the host's period

// How a row's host calls: a fixed block, or random frame counts 1..block
// (a host that splits its blocks at automation points and loop ends).
struct Calls {
  int block;
  bool random;
};

// Stereo noise made before any clock starts, read as one stream.
class NoiseStream {
 public:
  explicit NoiseStream(int most) : mMost(most), mL(size_t(4 * kRate + most)), mR(mL.size()) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    for (size_t i = 0; i < mL.size(); ++i) mL[i] = u(rng), mR[i] = u(rng);
  }
  // Where the next n frames are.
  size_t Take(int n) {
    if (mPos + size_t(mMost) > mL.size()) mPos = 0;
    const size_t at = mPos;
    mPos += size_t(n);
    return at;
  }
  const float* Left(size_t at) const { return mL.data() + at; }
  const float* Right(size_t at) const { return mR.data() + at; }

 private:
  int mMost;
  AlignedVector<float> mL, mR;
  size_t mPos = 0;
};

// One convolver fed continuously with its calls: warmed up until its input
// history is full of noise (silent history costs nothing), then timed in
// slices.
class Feed {
 public:
  Feed(std::unique_ptr<StereoConvolver> conv, Calls calls, long historySamples)
      : mConv(std::move(conv)),
        mCalls(calls),
        mNoise(calls.block),
        mOutL(size_t(calls.block)),
        mOutR(size_t(calls.block)),
        mRng(17) {
    for (long done = 0; done < historySamples + 2L * 65536;) done += Step();
  }
  int Step() {
    const int n = mCalls.random ? std::uniform_int_distribution<int>(1, mCalls.block)(mRng) : mCalls.block;
    const size_t at = mNoise.Take(n);
    mConv->ProcessFrames(mNoise.Left(at), mNoise.Right(at), mOutL.data(), mOutR.data(), n);
    return n;
  }
  // CPU ms per second of audio over `seconds`: of this thread for our
  // convolvers; of the process for zita-convolver, whose threads may still
  // work on long partitions when the last call returns, so the clock is read
  // once they are done (this thread sleeps meanwhile).
  double Slice(double seconds, bool threaded) {
    const long frames = long(seconds * kRate);
    const double start = threaded ? ProcessCpuSeconds() : ThreadCpuSeconds();
    for (long done = 0; done < frames;) done += Step();
    if (!threaded) return (ThreadCpuSeconds() - start) * 1e3 / seconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return (ProcessCpuSeconds() - start) * 1e3 / seconds;
  }
  // Thread CPU seconds of each call over `seconds` (timing every call costs
  // a clock read, so these slices are not the ones averaged).
  void TimeCalls(double seconds, std::vector<double>& perCall) {
    const long frames = long(seconds * kRate);
    for (long done = 0; done < frames;) {
      const double t0 = ThreadCpuSeconds();
      done += Step();
      perCall.push_back(ThreadCpuSeconds() - t0);
    }
  }

 private:
  std::unique_ptr<StereoConvolver> mConv;
  Calls mCalls;
  NoiseStream mNoise;
  AlignedVector<float> mOutL, mOutR;
  std::mt19937 mRng;
};

// Largest difference to the exact convolution (direct, in double) on a
// spread of output samples, relative to the output's rms.
double VerifyAgainstDirect(StereoConvolver& conv, const AlignedVector<float>& ir, Calls calls) {
  const long len = long(ir.size()) + 4L * 65536 + 4L * calls.block;
  std::vector<float> x(size_t(len + calls.block), 0.0f), y(x.size(), 0.0f), scratch(x.size());
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  for (long i = 0; i < len; ++i) x[size_t(i)] = u(rng);
  for (long pos = 0; pos < len;) {
    const int n = calls.random ? std::uniform_int_distribution<int>(1, calls.block)(rng) : calls.block;
    conv.ProcessFrames(&x[size_t(pos)], &x[size_t(pos)], &y[size_t(pos)], &scratch[size_t(pos)], n);
    pos += n;
  }
  double scale = 0;
  for (float v : ir) scale += double(v) * v;
  scale = std::sqrt(scale / 12.0);  // rms of the output for unit-range noise
  double worst = 0;
  for (long n = 0; n < len; n += std::max<long>(1, len / 400)) {
    double ref = 0;
    for (long k = 0; k <= n && k < long(ir.size()); ++k) ref += double(ir[size_t(k)]) * x[size_t(n - k)];
    worst = std::max(worst, std::fabs(ref - double(y[size_t(n)])) / scale);
  }
  return worst;
}

// The structural worst call: with fixed calls, the largest per-position
// median over the cycle of the tail's largest stage (a single call's
// maximum also holds whatever else the machine did then); with random
// calls, which have no cycle, the 99.9th percentile.
double WorstStructural(const std::vector<double>& perCall, int cycle, bool random) {
  std::vector<double> sorted = perCall;
  std::sort(sorted.begin(), sorted.end());
  if (random) return sorted[size_t(double(sorted.size() - 1) * 0.999)];
  double worst = 0;
  for (int p = 0; p < cycle; ++p) {
    std::vector<double> at;
    for (size_t i = size_t(p); i < perCall.size(); i += size_t(cycle)) at.push_back(perCall[i]);
    worst = std::max(worst, Median(at));
  }
  return worst;
}

std::string DescribeCut(const ZeroLatencyResponse& r) {
  const ZeroLatencyResponse::Layout& c = r.Cut();
  std::string text = "T " + std::to_string(c.tailBlock) + ", D " + std::to_string(c.headLength);
  if (r.Near()) {
    text += ", near";
    for (const PlannedStage& s : r.Near()->Plan().stages)
      text += " " + std::to_string(s.blockSize) + "x" + std::to_string(s.partitions);
  }
  if (r.Tail()) {
    text += ", tail";
    for (const PlannedStage& s : r.Tail()->Plan().stages)
      text += " " + std::to_string(s.blockSize) + "x" + std::to_string(s.partitions);
  }
  return text;
}

}  // namespace

bool RunZeroLatencyBench(const ZeroLatencyOptions& o, std::string& report) {
  const DenormalGuard flush;
  bool allMet = true;
  const int slices = std::max(2 * o.repetitions, 4);
  const double slice = std::max(o.seconds / slices, 0.5);
  report +=
      "## Zero-latency convolution at the host's block sizes (stereo, 48 kHz, \"Max FFT Pow\" 4, CPU ms per "
      "second of audio)\n\n"
      "Ours: the plug-in's zero-latency pair (output sample n holds the response to every input up to n) "
      "fed as the host calls; its cut: T the tail's block, D the taps convolved directly, the near and tail "
      "engines' stages (block x partitions). One block late: our partitioned engine at block T on the whole "
      "response, as the callback ran it before, one block of latency. Zero-latency share: the part of ours "
      "that the zero latency costs, 1 - (one block late) / ours. zita-convolver keeps its one period of "
      "latency; it needs fixed periods, so it runs at the host's largest block (random calls), at its "
      "smallest period, 64 (one frame per call), else at the host's block. After a warm-up that fills the "
      "whole input history with noise, the three run in alternating slices of " +
      std::to_string(slice).substr(0, 4) + " s (" + std::to_string(slices) +
      " each; medians), so that all meet the same load on a shared machine. Worst call: with fixed calls "
      "the largest per-position median over the tail's largest stage's cycle, with random calls the "
      "99.9th percentile, in % of the period of the host's largest block. Error: largest deviation from "
      "direct convolution in double, relative to the output rms. Targets (every row but one frame per "
      "call): ours <= 0.3 x zita, worst call <= 15 % of the period.\n\n"
      "| IR | host calls | cut | ours | one block late | zero-latency share | zita-convolver (period) | "
      "ours / zita | ours per call mean / p99 / max (us) | worst call | error | |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  const std::vector<Calls> rows = {{64, false}, {256, false}, {512, false}, {4096, false}, {512, true}, {1, false}};
  char line[768];
  for (double irSeconds : {4.0, 20.0}) {
    const AlignedVector<float> ir = DecayingNoise(kRate, irSeconds, 1);
    for (const Calls& calls : rows) {
      const auto response = ZeroLatencyResponse::Make(ir.data(), int32_t(ir.size()), calls.block, kCap);
      const int T = response->Cut().tailBlock;
      const int zitaPeriod = calls.block < 64 ? 64 : calls.block;
      const double error = VerifyAgainstDirect(*MakeOursZeroLatency(ir, calls.block, kCap), ir, calls);

      Feed ours(MakeOursZeroLatency(ir, calls.block, kCap), calls, long(ir.size()));
      Feed late(MakeOurs(ir, T, kCap), {T, false}, long(ir.size()));
      Feed zita(MakeZita(ir, zitaPeriod), {zitaPeriod, false}, long(ir.size()));
      std::vector<double> msOurs, msLate, msZita, ratio, perCall;
      for (int s = 0; s < slices; ++s) {
        msOurs.push_back(ours.Slice(slice, false));
        msLate.push_back(late.Slice(slice, false));
        msZita.push_back(zita.Slice(slice, true));
        ratio.push_back(msOurs.back() / msZita.back());
      }
      ours.TimeCalls(std::min(slice * 2, 4.0), perCall);
      int cycle = 1;
      if (response->Tail())
        for (const PlannedStage& s : response->Tail()->Plan().stages) cycle = std::max(cycle, s.blockSize / T);
      if (calls.block < T) cycle *= T / calls.block;
      const double worst = WorstStructural(perCall, cycle, calls.random);
      std::vector<double> sorted = perCall;
      std::sort(sorted.begin(), sorted.end());
      double mean = 0;
      for (double t : perCall) mean += t;
      mean /= double(perCall.size());
      const double period = double(calls.block) / kRate;
      const double a = Median(msOurs), b = Median(msLate), z = Median(msZita), r = Median(ratio);
      const bool targeted = calls.block > 1;
      const bool ok = error <= 1e-4 && (!targeted || (r <= kZitaShareTarget && worst <= kWorstCallTarget * period));
      allMet = allMet && ok;
      char callsText[64];
      std::snprintf(callsText, sizeof callsText, calls.random ? "random 1..%d" : "%d", calls.block);
      std::snprintf(line, sizeof line,
                    "| %.0f s | %s | %s | %.2f | %.2f | %.0f %% | %.2f (%d) | %.2f | %.1f / %.1f / %.1f | %.1f us = "
                    "%.1f %% | %.1e | %s |\n",
                    irSeconds, callsText, DescribeCut(*response).c_str(), a, b, 100.0 * std::max(0.0, 1.0 - b / a), z,
                    zitaPeriod, r, mean * 1e6, sorted[size_t(double(sorted.size() - 1) * 0.99)] * 1e6,
                    sorted.back() * 1e6, worst * 1e6, 100.0 * worst / period, error,
                    targeted ? (ok ? "met" : "NOT met") : (error <= 1e-4 ? "exact" : "WRONG"));
      report += line;
      std::fputs(line, stdout);
      std::fflush(stdout);
    }
  }
  report += "\n";
  return allMet;
}

}  // namespace olvenna::bench
