#pragma once
// The post-processing steps the impulse-response job applies to the
// generator's output, each in place. Threads: every call is
// [worker-thread, allocates] (tags of framework/thread_contract.h).

#include "engine/aligned_vector.h"

namespace olvenna {

// Mirrors the first k = (int)((N − 1)·percent/100) samples in front and drops
// the last k: x[k] … x[1] x[0] x[1] … x[N−1−k]. 100 % is a full reversal.
void ReverseIr(AlignedVector<float>& ir, float reversePercent);

// Windowed-sinc high-pass of `taps` taps at `cutoffHz` by direct linear
// convolution (the response grows by taps − 1). Skipped when the cutoff is 0
// or above half the rate, or taps is 0.
void LowCutIr(AlignedVector<float>& ir, int cutoffHz, int taps, int sampleRate);

// Removes the first floor(percent/100·generatorLength) samples, never all of
// them: generatorLength is the length before the low cut lengthened it.
void OnsetCutIr(AlignedVector<float>& ir, float onsetPercent, int generatorLength);

// Divides every sample by the energy Σx² when that exceeds 1.
void NormalizeIrEnergy(AlignedVector<float>& ir);

}  // namespace olvenna
