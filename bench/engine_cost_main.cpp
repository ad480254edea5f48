// olvenna_engine_cost [--reps N] [--seconds S]: the engine's cost rows on
// standard output (bench/engine_cost.h).
// olvenna_engine_cost --serve: one repetition of one row for each request
// line "IR_SECONDS BLOCK SECONDS" on standard input, answered with that row's
// line, until the input ends; `make bench` alternates the Windows build's
// rows (this program under Wine) with the Linux build's this way.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/engine_cost.h"

int main(int argc, char** argv) {
  int reps = 3;
  double seconds = 10.0;
  bool serve = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--serve") serve = true;
    if (a == "--reps" && i + 1 < argc) reps = std::atoi(argv[++i]);
    if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
  }
  if (serve) {
    double irSeconds = 0, requestSeconds = 0;
    int block = 0;
    while (std::scanf("%lf %d %lf", &irSeconds, &block, &requestSeconds) == 3) {
      const auto row = olvenna::bench::MeasureEngineCostOnce(irSeconds, block, requestSeconds);
      std::fputs(olvenna::bench::FormatEngineCostRows({row}).c_str(), stdout);
      std::fflush(stdout);
    }
    return 0;
  }
  const auto rows = olvenna::bench::MeasureEngineCost(reps, seconds);
  std::fputs(olvenna::bench::FormatEngineCostRows(rows).c_str(), stdout);
  return 0;
}
