// olvenna_view_bench: the editor's window against an X server ($DISPLAY;
// make bench starts Xvfb for it). Prints the report and writes it to --out
// (default out/view_bench.md); exit status 1 when a target is missed.

#include <cstdio>
#include <string>

#include "bench/view_bench.h"

int main(int argc, char** argv) {
  std::string outPath = "out/view_bench.md";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") outPath = argv[++i];
  }
  olvenna::bench::ViewBenchResult result;
  std::string error;
  if (!olvenna::bench::RunViewBench(result, error)) {
    std::fprintf(stderr, "olvenna_view_bench: %s\n", error.c_str());
    return 2;
  }
  bool met = true;
  const std::string report = "# Olvenna editor window\n\n" + olvenna::bench::ViewBenchReport(result, met);
  std::fputs(report.c_str(), stdout);
  if (FILE* f = std::fopen(outPath.c_str(), "w")) {
    std::fputs(report.c_str(), f);
    std::fclose(f);
  }
  return met ? 0 : 1;
}
