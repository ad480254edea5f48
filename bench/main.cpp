// olvenna_bench: prints one table and writes it to --out (default out/bench.md).

#include <cstdio>
#include <string>

#include "bench/convolution_bench.h"
#include "bench/cpu_timer.h"

using namespace olvenna::bench;

int main(int argc, char** argv) {
  std::string outPath = "out/bench.md";
  double seconds = 60.0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) outPath = argv[++i];
    else if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
  }
  std::string table = "| IR | block | cap | ours CPU ms/s | mean us/call | max us/call |\n|---|---|---|---|---|---|\n";
  const int rate = 48000;
  for (double irSeconds : {1.0, 4.0, 20.0}) {
    const auto ir = DecayingNoise(rate, irSeconds, 1);
    for (int block : {64, 256, 512})
      for (int cap : {4, 6, 8}) {
        std::vector<double> ms;
        ConvResult last;
        for (int rep = 0; rep < 3; ++rep) {
          last = RunOurs(ir, block, cap, rate, seconds);
          ms.push_back(last.msPerSecond);
        }
        double mx = 0;
        for (double t : last.perCall) mx = std::max(mx, t);
        char line[256];
        std::snprintf(line, sizeof line, "| %.0f s | %d | %d | %.1f | %.1f | %.1f |\n", irSeconds, block, cap,
                      Median(ms), last.cpuSeconds / double(last.perCall.size()) * 1e6, mx * 1e6);
        table += line;
        std::fputs(line, stdout);
        std::fflush(stdout);
      }
  }
  if (FILE* f = std::fopen(outPath.c_str(), "w")) {
    std::fputs(table.c_str(), f);
    std::fclose(f);
  }
  return 0;
}
