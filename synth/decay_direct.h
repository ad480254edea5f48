#pragma once
// The decay passes run one by one, for the blocks too short to be worth
// transforms. Threads: every call is [any-thread] (tags of
// framework/thread_contract.h): it writes only its output and allocates
// nothing.

#include "engine/cpu_features.h"

namespace olvenna::decay {

// Direct blocks. Eight passes starting at index i act on everything from
// i + 8 on as the 9-tap filter h_8, and freeze indices i … i + 7 at
//   v[i + q] = a · Σ_t h_q[t] · v[i + q − t],  t = 0 … q,
// both from the values before the eight passes, so that a block costs one
// sweep per eight passes.

// Passes fused into one sweep of the direct blocks.
constexpr int kFusedPasses = 8;

struct FusedTaps {
  float bulk[kFusedPasses + 1];              // h_8
  float frozen[kFusedPasses][kFusedPasses];  // [column j][row q] = a·h_q[q − j] for q ≥ j, else 0
};

FusedTaps MakeFusedTaps(float a, float b);

// m passes over u[0..m) into w[0..end), end = m (frozen samples only) or 2m;
// u may be w (in place), otherwise they do not overlap. Below kFusedPasses
// the pass procedure as defined; from there on (m a multiple of 8) fused
// sweeps on the kernels of `path` (engine/cpu_features.h). A sweep descends
// so that every value it reads is still from before the sweep: a chunk reads
// up to 8 below itself, which only the next chunk down writes. Only indices
// below i + m + 8 can be nonzero after the sweep at i.
void DirectPasses(const float* u, int m, int end, float a, float b, const FusedTaps& taps, SimdPath path, float* w);

}  // namespace olvenna::decay
