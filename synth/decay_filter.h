#pragma once
// Frequency-dependent progressive decay: every sample that elapses, what has
// not been emitted yet passes once more through a + b·z⁻¹.
// Runs on the impulse-response worker; allocates its own storage.

#include "engine/aligned_vector.h"

namespace olvenna {

// y receives 2·len(x) samples. x is not modified. O(T log² T), T = len(x)
// rounded up to a power of two.
void ApplyDecay(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y);

// The first len(x) samples of ApplyDecay's result, bit for bit: the ones the
// impulse-response generator keeps. Skips the work for the samples beyond
// (the second half of the 2T outputs and whatever lies between len(x) and
// T) and holds less memory while it runs.
void ApplyDecayHead(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y);

// ApplyDecay and ApplyDecayHead with their internal choices pinned, for
// tests: blocks up to `directMaxLength` run pass by pass, up to `threads`
// threads take independent work (1: the calling thread alone; otherwise as
// many as asked, whatever the machine has), `avx2` picks the 8-wide kernels
// where the CPU has them.
void ApplyDecayWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                         int directMaxLength, int threads, bool avx2);
void ApplyDecayHeadWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                             int directMaxLength, int threads, bool avx2);

}  // namespace olvenna
