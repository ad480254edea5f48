#pragma once
// The two spectral kernels that every convolution shares. Inputs are arrays
// of interleaved complex floats in the packed layout; no alignment needed,
// any count. Every function is [any-thread] (the tags of
// framework/thread_contract.h): pure arithmetic on the caller's arrays,
// real-time safe.

#include <cstdint>

#include "engine/aligned_vector.h"
#include "engine/cpu_features.h"

namespace olvenna {

// dst[k] = dst[k] * src[k] for k in [0, count). `path`: see cpu_features.h.
void MultiplySpectra(Complex* dst, const Complex* src, int32_t count, SimdPath path = SimdPath::kAuto);

// acc[k] += x[k] * h[k] for k in [0, count).
void MultiplyAccumulateSpectra(Complex* acc, const Complex* x, const Complex* h, int32_t count,
                               SimdPath path = SimdPath::kAuto);

}  // namespace olvenna
