/*
 * Measures the wall time of the plug-in's stereo convolution pair for fixed combinations of
 * response length and block size, and turns the results into text and back. MeasureOnce does the
 * timing on a synthetic decaying response; the public functions run it once or repeatedly and
 * reduce the runs to a median row. Rows are written one to a line in the field order that the
 * parser reads, so the two must change together.
 */
#include "bench/engine_cost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "engine/convolution.h"
#include "engine/denormal_guard.h"

namespace olvenna::bench {
namespace {

constexpr int kRate = 48000;
constexpr int kDefaultCap = 4;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

EngineCostRow MeasureOnce(const AlignedVector<float>& ir, double irSeconds, int block, double seconds) {
  const DenormalGuard flush;
  using Engine = ConvolutionPartitionedNonuniform<float>;
  // As the plug-in runs them: one set of spectra, the pair processed together.
  const auto spectra = ResponseSpectra::Make(ir.data(), int32_t(ir.size()),
                                             CheapestPlan(block, int32_t(ir.size()), kDefaultCap));
  Engine left(spectra), right(spectra);
  const size_t n = size_t(block);
  AlignedVector<float> inL(n), inR(n), outL(n), outR(n);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  auto fill = [&] {
    for (size_t i = 0; i < n; ++i) {
      inL[i] = u(rng);
      inR[i] = u(rng);
    }
  };
  // Fills the history with noise before timing. For 4 s at block 512: (192000 + 131072) / 512 + 1
  // = 632 calls.
  const long warmCalls = (long(ir.size()) + 2L * 65536) / block + 1;
  for (long c = 0; c < warmCalls; ++c) {
    fill();
    Engine::ProcessPair(left, right, inL.data(), inR.data(), outL.data(), outR.data());
  }
  // seconds must cover at least one block, or the cost below is 0 / 0. 10 s at block 512 gives 937
  // calls, and the cost is divided by the audio of those calls, not by the 10 s asked for.
  const long calls = long(seconds * kRate / block);
  double total = 0, worst = 0;
  for (long c = 0; c < calls; ++c) {
    // New noise is made outside the timed span, so the generator adds nothing to the total.
    fill();
    const Clock::time_point t0 = Clock::now();
    Engine::ProcessPair(left, right, inL.data(), inR.data(), outL.data(), outR.data());
    const double t = Seconds(Clock::now() - t0);
    total += t;
    // The clock is steady wall time, so a call interrupted by other work on the machine raises
    // this maximum.
    worst = std::max(worst, t);
  }
  EngineCostRow row;
  row.irSeconds = irSeconds;
  row.block = block;
  row.msPerSecond = total * 1e3 / (double(calls) * block / kRate);
  row.worstCallUs = worst * 1e6;
  return row;
}

}  // namespace

// The envelope falls from 0.1 to about 0.0001, which is 60 dB, over whatever length is asked for;
// halfway it is near 0.0032. The same arguments give the same noise, so separate runs measure the
// same response.
AlignedVector<float> DecayingNoise(int rate, double seconds, uint32_t seed) {
  AlignedVector<float> ir(size_t(rate * seconds));
  std::mt19937 rng(seed);
  std::normal_distribution<float> n(0.0f, 1.0f);
  for (size_t i = 0; i < ir.size(); ++i) ir[i] = n(rng) * 0.1f * std::pow(10.0f, -3.0f * float(i) / float(ir.size()));
  return ir;
}

std::vector<EngineCostRow> EngineCostCases() {
  std::vector<EngineCostRow> cases;
  for (double irSeconds : {4.0, 20.0})
    for (int block : {64, 512}) {
      EngineCostRow c;
      c.irSeconds = irSeconds;
      c.block = block;
      cases.push_back(c);
    }
  return cases;
}

EngineCostRow MeasureEngineCostOnce(double irSeconds, int block, double seconds) {
  return MeasureOnce(DecayingNoise(kRate, irSeconds, 1), irSeconds, block, seconds);
}

// Picks one whole run by its cost, so worstCallUs comes from that same run and is not a median of
// its own. An even count takes the upper middle, the third cheapest of four; no runs give a
// default row.
EngineCostRow MedianEngineCostRow(std::vector<EngineCostRow> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const EngineCostRow& a, const EngineCostRow& b) { return a.msPerSecond < b.msPerSecond; });
  return runs.empty() ? EngineCostRow{} : runs[runs.size() / 2];
}

std::vector<EngineCostRow> MeasureEngineCost(int repetitions, double seconds) {
  std::vector<EngineCostRow> rows;
  for (const EngineCostRow& c : EngineCostCases()) {
    const AlignedVector<float> ir = DecayingNoise(kRate, c.irSeconds, 1);
    std::vector<EngineCostRow> runs;
    for (int r = 0; r < std::max(repetitions, 1); ++r) runs.push_back(MeasureOnce(ir, c.irSeconds, c.block, seconds));
    rows.push_back(MedianEngineCostRow(runs));
  }
  return rows;
}

// Costs are rounded to four decimals and worst calls to one, so parsed rows match the originals
// only to that precision.
std::string FormatEngineCostRows(const std::vector<EngineCostRow>& rows) {
  std::string text;
  char line[128];
  for (const EngineCostRow& r : rows) {
    std::snprintf(line, sizeof line, "%g %d %.4f %.1f\n", r.irSeconds, r.block, r.msPerSecond, r.worstCallUs);
    text += line;
  }
  return text;
}

// Reading stops at the first field that is not a number. Rows completed before it are kept; the
// partial row and everything after it are dropped.
std::vector<EngineCostRow> ParseEngineCostRows(const std::string& text) {
  std::vector<EngineCostRow> rows;
  std::istringstream in(text);
  EngineCostRow r;
  while (in >> r.irSeconds >> r.block >> r.msPerSecond >> r.worstCallUs) rows.push_back(r);
  return rows;
}

}  // namespace olvenna::bench
