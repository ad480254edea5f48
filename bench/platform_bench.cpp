/*
 * Sets the Windows engine's cost rows against freshly measured Linux ones and against
 * zita-convolver, and turns the comparison into a Markdown section and a verdict. The Windows rows
 * arrive as text read from a file; each one looks up its Linux partner by response length and
 * block size, and only then is zita-convolver timed for that same pair. One compared row over
 * either limit makes the whole result false.
 */
#include "bench/platform_bench.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "bench/cpu_timer.h"
#include "bench/engine_cost.h"
#include "bench/stereo_convolvers.h"

namespace olvenna::bench {
namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 10.0;

// zita-convolver's CPU time (all its threads) per second of stereo audio,
// after its history has filled, median of the repetitions.
double ZitaMsPerSecond(double irSeconds, int block, int repetitions) {
  const AlignedVector<float> ir = DecayingNoise(kRate, irSeconds, 1);
  std::vector<double> runs;
  for (int r = 0; r < std::max(repetitions, 1); ++r) {
    auto zita = MakeZita(ir, block);
    const size_t n = size_t(block);
    AlignedVector<float> inL(n), inR(n), outL(n), outR(n);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    auto step = [&] {
      for (size_t i = 0; i < n; ++i) inL[i] = u(rng), inR[i] = u(rng);
      zita->Process(inL.data(), inR.data(), outL.data(), outR.data());
    };
    // The integer division rounds down, so the extra call makes sure the whole response length has
    // gone in before timing starts: 48000 samples at block 512 give 93 + 1 calls, or 48128
    // samples.
    for (long c = 0; c < long(ir.size()) / block + 1; ++c) step();
    // At block 64 this is 10 * 48000 / 64 = 7500 calls.
    const long calls = long(kSeconds * kRate / block);
    const double start = ProcessCpuSeconds();
    for (long c = 0; c < calls; ++c) step();
    runs.push_back((ProcessCpuSeconds() - start) * 1e3 / kSeconds);
  }
  return Median(runs);
}

}  // namespace

bool RunPlatformBench(const std::string& windowsRowsPath, int repetitions, std::string& report) {
  std::ifstream file(windowsRowsPath);
  std::stringstream text;
  text << file.rdbuf();
  const std::vector<EngineCostRow> windows = ParseEngineCostRows(text.str());
  report +=
      "## The Windows build (Eigen's FFT) beside the Linux build (FFTW), stereo engine, 48 kHz, cap 4\n\n"
      "Wall ms per second of audio after the input history is full, median of " +
      std::to_string(repetitions) +
      "; the Windows program runs under Wine, which executes the DLL's own code. zita-convolver: "
      "CPU ms (all threads), Linux.\n\n";
  // Having no rows is not a missed target: the section says so, nothing is measured and the result
  // stays true.
  if (windows.empty()) {
    report += "Not measured: no rows in '" + windowsRowsPath + "' (`make bench` writes them when the mingw-w64 "
              "cross tools and Wine are installed).\n\n";
    return true;
  }
  const std::vector<EngineCostRow> linux = MeasureEngineCost(repetitions, kSeconds);
  report +=
      "| IR | block | Linux | Windows | Windows / Linux (<= 1.5) | worst call Linux / Windows (us) | zita | "
      "Windows / zita (< 1) |\n|---|---|---|---|---|---|---|---|\n";
  bool met = true;
  char line[512];
  for (const EngineCostRow& w : windows) {
    // The lengths are compared as exact doubles, so both programs must use the same list of
    // lengths. A Windows row without a partner is left out of the table and of the verdict.
    const auto l = std::find_if(linux.begin(), linux.end(), [&](const EngineCostRow& r) {
      return r.irSeconds == w.irSeconds && r.block == w.block;
    });
    if (l == linux.end()) continue;
    const double zita = ZitaMsPerSecond(w.irSeconds, w.block, repetitions);
    const double ratio = w.msPerSecond / l->msPerSecond, toZita = w.msPerSecond / zita;
    met = met && ratio <= 1.5 && toZita < 1.0;
    std::snprintf(line, sizeof line, "| %g s | %d | %.2f | %.2f | %.2f%s | %.0f / %.0f | %.2f | %.2f%s |\n",
                  w.irSeconds, w.block, l->msPerSecond, w.msPerSecond, ratio, ratio <= 1.5 ? "" : " NOT met",
                  l->worstCallUs, w.worstCallUs, zita, toZita, toZita < 1.0 ? "" : " NOT met");
    report += line;
    std::fputs(line, stdout);
  }
  report += "\n";
  return met;
}

}  // namespace olvenna::bench
