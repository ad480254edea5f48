#pragma once
// The convolution engine's cost on its own, with nothing but the standard
// library around it, so that the same code measures every platform's build
// (the Windows one under Wine, which runs the module's own machine code).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/aligned_vector.h"

namespace olvenna::bench {

// A response of `seconds` at `rate`: Gaussian noise decaying by 60 dB.
AlignedVector<float> DecayingNoise(int rate, double seconds, uint32_t seed);

struct EngineCostRow {
  double irSeconds = 0;
  int block = 0;
  double msPerSecond = 0;  // wall ms per second of stereo audio, median of the repetitions
  double worstCallUs = 0;  // the slowest call of the median repetition
};

// Two engines (a stereo pair on one set of spectra, processed together as the
// plug-in does) at 48 kHz and the default "Max FFT Pow" 4, for
// 4 s and 20 s responses at blocks 64 and 512, timed after the input
// history is full of noise (silent history is skipped, which would flatter
// a short run).
std::vector<EngineCostRow> MeasureEngineCost(int repetitions, double seconds);

// Those rows' responses and blocks (the cost fields zero), in that order.
std::vector<EngineCostRow> EngineCostCases();
// One repetition of one row, `seconds` of audio.
EngineCostRow MeasureEngineCostOnce(double irSeconds, int block, double seconds);
// The repetition of median cost.
EngineCostRow MedianEngineCostRow(std::vector<EngineCostRow> runs);

// One row a line: "ir_seconds block ms_per_second worst_call_us".
std::string FormatEngineCostRows(const std::vector<EngineCostRow>& rows);
std::vector<EngineCostRow> ParseEngineCostRows(const std::string& text);

}  // namespace olvenna::bench
