#pragma once
// FIR helpers of the impulse-response job: windowed-sinc high-pass design and
// full linear convolution. Threads: tags of framework/thread_contract.h.

#include <cstdint>

#include "engine/aligned_vector.h"

namespace olvenna {

// [worker-thread, allocates] Hann-windowed sinc high-pass, `length` >= 2
// taps, cutoff in cycles/sample.
void DesignHighPassFir(AlignedVector<float>& h, float cutoff, int32_t length);

// [worker-thread, allocates, locks] out = a * b, len(a) + len(b) − 1
// samples. method 0: direct summation; method 1: one FFT (planned: the
// transform planner's lock). Any other method leaves out untouched.
void ConvolveLinear(const AlignedVector<float>& a, const AlignedVector<float>& b, AlignedVector<float>& out,
                    int32_t method);

}  // namespace olvenna
