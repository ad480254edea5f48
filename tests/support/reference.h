#pragma once
// Independent reference computations for numeric tests, in double.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace olvenna::test {

// Output sample n of the linear convolution x * h, in double, together with
// the sum of |x||h| over the same terms (the scale of its rounding error).
struct RefSample {
  double value;
  double magnitude;
};
inline RefSample DirectConvolutionAt(const std::vector<float>& x, const std::vector<float>& h, int64_t n) {
  RefSample r{0.0, 0.0};
  const int64_t lo = std::max<int64_t>(0, n - int64_t(x.size()) + 1);
  const int64_t hi = std::min<int64_t>(n, int64_t(h.size()) - 1);
  for (int64_t k = lo; k <= hi; ++k) {
    const double p = double(h[size_t(k)]) * double(x[size_t(n - k)]);
    r.value += p;
    r.magnitude += p < 0 ? -p : p;
  }
  return r;
}

// Noise in [-1, 1) with a fixed seed; `decay` > 0 makes it fall off like a room.
inline std::vector<float> Noise(size_t n, uint32_t seed, double decayPerSample = 0.0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(n);
  double g = 1.0;
  for (auto& s : v) {
    s = float(u(rng) * g);
    g *= 1.0 - decayPerSample;
  }
  return v;
}

}  // namespace olvenna::test
