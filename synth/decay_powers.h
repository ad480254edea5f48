#pragma once
// The spectra of the filter's powers, one per level of the decay recursion.
// Threads (tags of framework/thread_contract.h beside each call): a
// HalfCircle is read-only once made; ComputePowers writes only its targets.

#include <cmath>
#include <cstddef>
#include <numbers>

#include "engine/aligned_vector.h"
#include "engine/cpu_features.h"

namespace olvenna::decay {

// Filter powers. Level d has length L = T >> d and needs, for each of its
// bins k, z^(L/2) with z = a + b·e^(−2πik/L), which is the value at bin k·2^d
// of level 0. Squaring level 0's values step by step passes through every one
// of these powers: after p squarings bin K holds z^(2^p), which level
// lg T − 1 − p takes when K is a multiple of its stride 2^d. So one chain of
// squarings per bin of level 0 serves every level.

struct PowerTargets {
  int log2Length;         // lg T
  int levels;             // d = 0 … levels − 1
  Complex* const* power;  // per level, (T >> d)/2 + 1 bins
  const double* scale;    // per level, 1/(T >> d), folded into the spectrum
  int firstLevel = 0;     // levels below this one are not stored (nor their power read)
};

// cos and sin of 2πK/L for K in [0, L/2], from one octant of the circle
// (tables of L/8 + 1 values each).
class HalfCircle {
 public:
  // [any-thread, allocates]
  explicit HalfCircle(int length);
  // [any-thread]
  void At(int k, double& c, double& s) const {
    if (mLength < 8) {
      const double angle = 2.0 * std::numbers::pi * k / mLength;
      c = std::cos(angle);
      s = std::sin(angle);
      return;
    }
    const int quarter = mLength / 4;
    const bool mirrored = k > quarter;  // beyond π/2: use π − angle
    const int q = mirrored ? mLength / 2 - k : k;
    if (q <= mEighth) {
      c = mCos[size_t(q)];
      s = mSin[size_t(q)];
    } else {  // π/2 − angle lies in the first octant
      c = mSin[size_t(quarter - q)];
      s = mCos[size_t(quarter - q)];
    }
    if (mirrored) c = -c;
  }

 private:
  int mLength;
  int mEighth;
  AlignedVector<double> mCos, mSin;
};

// [any-thread] Fills every level's bins with z^(L/2)·scale, evaluated and
// squared in double, on the chains of `path` (engine/cpu_features.h; kAvx2:
// four bins at a time). `circle` has length T; a caller that computes the
// levels in several calls passes the same one each time.
void ComputePowers(const PowerTargets& to, const HalfCircle& circle, double a, double b, SimdPath path);

}  // namespace olvenna::decay
