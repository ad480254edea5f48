#pragma once
// Convolution benchmark: our engine against zita-convolver (and against its
// own classic doubling layout), stereo, 48 kHz, CPU time after the input
// history is full.

#include <string>
#include <vector>

#include "bench/engine_cost.h"
#include "engine/aligned_vector.h"

namespace olvenna::bench {

struct ConvolutionOptions {
  double seconds = 60.0;  // input per timed run
  int repetitions = 3;
};

// Runs every case, appends markdown to `report`, returns false when a target
// is missed or a reference is wrong.
bool RunConvolutionBench(const ConvolutionOptions& options, std::string& report);

// Our engine alone, one row per "Max FFT Pow" 0..12, for the longest response
// at block 64; false when a cap costs more than 25 % of real time.
bool RunCapSweepBench(const ConvolutionOptions& options, std::string& report);

}  // namespace olvenna::bench
