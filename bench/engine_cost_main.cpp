// olvenna_engine_cost [--reps N] [--seconds S]: the engine's cost rows on
// standard output (bench/engine_cost.h), for `make bench` to compare the
// platforms' builds.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/engine_cost.h"

int main(int argc, char** argv) {
  int reps = 3;
  double seconds = 10.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--reps") reps = std::atoi(argv[i + 1]);
    if (a == "--seconds") seconds = std::atof(argv[i + 1]);
  }
  const auto rows = olvenna::bench::MeasureEngineCost(reps, seconds);
  std::fputs(olvenna::bench::FormatEngineCostRows(rows).c_str(), stdout);
  return 0;
}
