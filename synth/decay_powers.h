#pragma once
// The spectra of the filter's powers, one per level of the decay recursion.
// Threads: ComputePowers writes only its targets, allocates only a table of
// its own, and may run on any thread.

#include "engine/aligned_vector.h"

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

// Fills every level's bins with z^(L/2)·scale, evaluated and squared in
// double. avx2: the 4-wide chains; the caller checks that the CPU has them.
void ComputePowers(const PowerTargets& to, double a, double b, bool avx2);

}  // namespace olvenna::decay
