#pragma once
// The two ways the decay's threads share the levels of one call: how the
// transforms of the full length, the set-up of the levels below and the two
// halves meet. Both give the same bits, whatever the team, and run the same
// code on the calling thread alone when there is no team.
// Threads (tags of framework/thread_contract.h): [worker-thread, allocates,
// blocks]; they hand parts of the work to the team's helpers.

#include "engine/aligned_vector.h"
#include "synth/decay_blocks.h"

namespace olvenna::decay {

// The T frozen samples for x[0..given) (zeros beyond), T = length >
// work.directMax, into out (sized here): with `upper` all 2T samples of the
// definition, else only the first `given`. The full length's transforms run
// on the helper while this thread sets up the levels below and runs the
// first half; every block's state goes into a buffer of the call.
void DecayBesideTheTop(const float* x, int given, int length, DecayWork work, bool upper, AlignedVector<float>& out);

// The first `given` frozen samples for the longest inputs: the full length's
// transforms first, freed before the halves begin, and then the halves'
// blocks shared out among up to `threads` threads (at most
// kMaxDecayThreads), every block keeping its state in its own output.
void DecayTopFirst(const float* x, int given, int length, DecayWork work, int threads, AlignedVector<float>& out);

}  // namespace olvenna::decay
