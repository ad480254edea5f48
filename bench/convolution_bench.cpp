// Convolution cost: CPU per second of stereo audio for our engine at a given
// block size and cap.

#include "bench/convolution_bench.h"

#include <cmath>
#include <random>

#include "bench/cpu_timer.h"
#include "engine/convolution.h"

namespace olvenna::bench {

AlignedVector<float> DecayingNoise(int rate, double seconds, uint32_t seed) {
  AlignedVector<float> ir(size_t(rate * seconds));
  std::mt19937 rng(seed);
  std::normal_distribution<float> n(0.0f, 1.0f);
  for (size_t i = 0; i < ir.size(); ++i)
    ir[i] = n(rng) * 0.1f * std::pow(10.0f, -3.0f * float(i) / float(ir.size()));  // −60 dB at the end
  return ir;
}

ConvResult RunOurs(const AlignedVector<float>& ir, int block, int cap, int rate, double seconds) {
  using Engine = ConvolutionPartitionedNonuniform<float>;
  Engine left(block, ir, cap), right(block, ir, cap);
  const size_t n = static_cast<size_t>(block);
  AlignedVector<float> inL(n), inR(n), out(n);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  for (auto& s : inL) s = u(rng);
  for (auto& s : inR) s = u(rng);
  const long calls = long(seconds * rate / block);
  ConvResult r;
  r.perCall.reserve(size_t(calls));
  const double start = ThreadCpuSeconds();
  for (long c = 0; c < calls; ++c) {
    const double t0 = ThreadCpuSeconds();
    left.Process(inL, out);
    right.Process(inR, out);
    r.perCall.push_back(ThreadCpuSeconds() - t0);
  }
  r.cpuSeconds = ThreadCpuSeconds() - start;
  r.msPerSecond = r.cpuSeconds * 1e3 / seconds;
  return r;
}

}  // namespace olvenna::bench
