#pragma once

#include <cstdint>
#include <vector>

#include "engine/aligned_vector.h"

namespace olvenna::bench {

struct ConvResult {
  double cpuSeconds = 0;
  double msPerSecond = 0;       // CPU ms per second of audio
  std::vector<double> perCall;  // CPU seconds of each host call (both channels)
};

AlignedVector<float> DecayingNoise(int rate, double seconds, uint32_t seed);
ConvResult RunOurs(const AlignedVector<float>& ir, int block, int cap, int rate, double seconds);

}  // namespace olvenna::bench
