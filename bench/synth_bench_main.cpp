// olvenna_synth_bench [--repeats N] [--rate HZ] [--preset SLOT]... [--out FILE]
// Prints one line per factory preset and a Markdown table (also to --out).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/synth_bench.h"

using namespace olvenna::bench;

int main(int argc, char** argv) {
  SynthBenchOptions options;
  std::string outPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "missing value after %s\n", a.c_str());
      return 2;
    }
    const char* v = argv[++i];
    if (a == "--repeats")
      options.repeats = std::atoi(v);
    else if (a == "--rate")
      options.sampleRate = std::atoi(v);
    else if (a == "--preset")
      options.presets.push_back(std::atoi(v));
    else if (a == "--out")
      outPath = v;
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  const std::string table = SynthBenchTable(RunSynthBench(options, stdout), options.sampleRate);
  std::fputs(("\n" + table).c_str(), stdout);
  if (!outPath.empty()) {
    if (std::FILE* f = std::fopen(outPath.c_str(), "w")) {
      std::fputs(table.c_str(), f);
      std::fclose(f);
    }
  }
  return 0;
}
