#pragma once
// Convolution in the time domain with a short response: the part of a
// response the zero-latency layer must apply to input that no transform
// block has gathered yet (engine/convolution_zero_latency.h).
//
// Every function is [any-thread] (tags: framework/thread_contract.h): pure
// arithmetic on the caller's arrays, real-time safe; no alignment needed,
// any counts.

#include <cstdint>

#include "engine/cpu_features.h"

namespace olvenna {

// out[i] = Σ_j reversed[j] · window[i + j] for i in [0, count), j in [0, taps):
// with `reversed` the response backwards (reversed[j] = h[taps − 1 − j]) and
// `window` the taps − 1 input samples before the first output followed by
// the count samples of it, out is the convolution of the input with h.
// `path`: see cpu_features.h.
void ConvolveDirect(const float* reversed, int32_t taps, const float* window, float* out, int32_t count,
                    SimdPath path = SimdPath::kAuto);

}  // namespace olvenna
