// olvenna_bench: convolution, impulse-response synthesis and the plug-in
// callback; prints one report and writes it to --out (default out/bench.md).
// All timings are CPU time unless a column says otherwise.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/callback_bench.h"
#include "bench/convolution_bench.h"

using namespace olvenna::bench;

int main(int argc, char** argv) {
  std::string outPath = "out/bench.md";
  ConvolutionOptions conv;
  int reps = 3;
  bool runConv = true, runSynth = true, runCallback = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--memory-probe" && i + 1 < argc) return MemoryProbe(std::atoi(argv[i + 1]));
    if (a == "--out" && i + 1 < argc) outPath = argv[++i];
    else if (a == "--seconds" && i + 1 < argc) conv.seconds = std::atof(argv[++i]);
    else if (a == "--reps" && i + 1 < argc) reps = conv.repetitions = std::atoi(argv[++i]);
    else if (a == "--only" && i + 1 < argc) {
      const std::string what = argv[++i];
      runConv = what == "convolution";
      runSynth = what == "synthesis";
      runCallback = what == "callback";
    }
  }
  std::string report = "# Olvenna benchmarks\n\n";
  bool met = true;
  if (runConv) met = RunConvolutionBench(conv, report) && met;
  if (runSynth) met = RunSynthesisBench(reps, "/proc/self/exe", report) && met;
  if (runCallback) met = RunCallbackBench(reps, report) && met;
  report += met ? "All targets met.\n" : "Some targets are NOT met (see the tables).\n";
  std::fputs("\n", stdout);
  std::fputs(met ? "All targets met.\n" : "Some targets are NOT met.\n", stdout);
  if (FILE* f = std::fopen(outPath.c_str(), "w")) {
    std::fputs(report.c_str(), f);
    std::fclose(f);
    std::printf("wrote %s\n", outPath.c_str());
  }
  return 0;
}
