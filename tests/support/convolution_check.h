#pragma once
// A streamed convolution against the exact one in double, for the
// convolution engines' tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/reference.h"

namespace olvenna::test {

// Compares y against the exact convolution at every index below `dense` and
// at a spread of indices beyond (the long cases would take minutes in full).
// An FFT block's rounding error scales with the norms of the whole input
// block and segment, not with the terms of one output sample; `blockScale`
// bounds that product. Beside that block term, the worst sample of all the
// engines' tests needs 9.2e-8 of Σ|h||x| (single-precision sums over the
// partitions, 1.5 units of rounding); the bound allows three times that. At
// the longest response (96 000 taps) it comes to 0.017, 0.016 % of the
// output's RMS, so a tap left out (an error of |h[k]·x[n − k]|) shows.
inline void ExpectConvolution(const std::vector<float>& x, const std::vector<float>& h, const std::vector<float>& y,
                              double blockScale, size_t dense = 4096) {
  const size_t step = y.size() > dense ? std::max<size_t>(1, (y.size() - dense) / 1500) : 1;
  int failures = 0;
  for (size_t n = 0; n < y.size() && failures < 5; n += (n < dense ? 1 : step)) {
    const auto ref = DirectConvolutionAt(x, h, int64_t(n));
    const double tol = 3e-7 * ref.magnitude + 5e-7 * blockScale;
    if (std::fabs(double(y[n]) - ref.value) > tol) {
      ADD_FAILURE() << "sample " << n << ": got " << y[n] << ", want " << ref.value;
      ++failures;
    }
  }
}

// sqrt(Σh²)·sqrt(Σx² over a block of `largestBlock`) for unit-range noise.
inline double BlockScale(const std::vector<float>& h, int32_t largestBlock) {
  double hh = 0;
  for (float v : h) hh += double(v) * v;
  return std::sqrt(hh) * std::sqrt(2.0 * largestBlock / 3.0);
}

}  // namespace olvenna::test
