#pragma once
// Frequency-dependent progressive decay: every sample that elapses, what has
// not been emitted yet passes once more through a + b·z⁻¹.
// Threads (tags of framework/thread_contract.h): every call here is
// [worker-thread, allocates, blocks]. It allocates its own storage and, for
// long inputs, shares its work with helper threads of its own, which it
// joins before it returns.

#include "engine/aligned_vector.h"
#include "engine/cpu_features.h"

namespace olvenna {

// y receives 2·len(x) samples. x is not modified. O(T log² T), T = len(x)
// rounded up to a power of two.
void ApplyDecay(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y);

// The first len(x) samples of ApplyDecay's result, bit for bit: the ones the
// impulse-response generator keeps. Skips the work for the samples beyond
// (the second half of the 2T outputs and whatever lies between len(x) and
// T) and holds less memory while it runs.
void ApplyDecayHead(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y);

// Blocks up to this length run pass by pass. Measured on the target machine:
// a transform pair of 64 to 512 points costs 1 to 2.4 µs, about what the
// fused passes take for a block of 128 to 256 frozen samples; 128 was as fast
// as 256 and leaves less rounding to accumulate.
inline constexpr int kDecayDirectMaxLength = 128;

// The internal choices of ApplyDecay and ApplyDecayHead, pinned by tests
// that compare every path with the others; the plain calls take these
// defaults and as many threads as the machine offers, up to four.
struct DecayPaths {
  int directMaxLength = kDecayDirectMaxLength;
  // 1: the calling thread alone; otherwise up to this many threads take
  // independent work, as many as asked whatever the machine has.
  int threads = 1;
  SimdPath simd = SimdPath::kAuto;
};
void ApplyDecayWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                         const DecayPaths& paths);
void ApplyDecayHeadWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                             const DecayPaths& paths);

}  // namespace olvenna
