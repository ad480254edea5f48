#pragma once
// The blocks of the decay's recursion: how m passes over a block become its
// frozen samples, by transforms of the block's length down to the blocks
// short enough to run pass by pass (decay_filter.cpp says why this gives
// the definition's result).
// Threads (tags of framework/thread_contract.h beside each call): a block
// writes only its own output (and, with a state buffer, its own part of it)
// and runs on plans of the lane it is given, so blocks on different lanes
// may run at once.

#include <array>
#include <cstddef>
#include <mutex>

#include "engine/aligned_vector.h"
#include "engine/cpu_features.h"
#include "engine/fft_plan.h"
#include "synth/decay_direct.h"
#include "synth/decay_levels.h"
#include "synth/fork_team.h"

namespace olvenna::decay {

// Threads at most, where the machine has them, for the longest inputs: each
// beyond the second costs a lane of plans for the blocks below the halves
// (2 MB at 2^20 points, within the peak of the full-length transforms that
// come first), and those transforms gain nothing from them. Measured at 2^20
// points on a 15-core machine: the decay takes 60, 52 and 43 ms (medians)
// with 2, 3 and 4 threads.
inline constexpr int kMaxDecayThreads = 4;

class Crew;

// What every block of one call reads.
struct DecayWork {
  float a = 0.0f;
  float b = 0.0f;
  int directMax = 1;  // blocks up to this length run pass by pass
  SimdPath simd = SimdPath::kSse;
  FusedTaps taps{};
  DecayLevels* levels = nullptr;
  ForkTeam* team = nullptr;  // null: every block on the calling thread
  // Where a block of length m keeps the state of its second half (m/2
  // floats): here, from the block's own offset on, handing the part from
  // offset + m/2 to the blocks below. Null: in the second half of the
  // block's own output (out + m/2 … out + m, which must exist even where
  // fewer samples are wanted); the block may then run in place, as the
  // state is taken before the first half is written and the second half's
  // output is written from its state forward. No state buffer at all, so
  // the two halves of every block are independent once its state is known,
  // and any member of the team may take the first while this one goes on
  // with the second.
  float* state = nullptr;
  // With the states in the output: the lanes of the team's members.
  Crew* crew = nullptr;
};

// What a block needs of the thread that runs it.
struct DecayLane {
  // The thread's member number in the team, and the lane of the levels'
  // plans that its blocks use.
  int member = 0;
  // directMax floats, for a direct block of which only a part is wanted.
  float* partial = nullptr;
};

// The lanes of a team's members, for blocks that keep their states in their
// output. A member's plans are made on its first use, by whichever thread
// asks first.
class Crew {
 public:
  // [worker-thread, allocates]
  Crew(DecayLevels& levels, int members, int directMax);

  // [worker-thread or helper-thread]
  int Members() const { return mMembers; }
  // The members whose lanes may serve the two halves (DecayLevels'
  // full lanes), and as a mask for RunBoth.
  int FullLanes() const;
  unsigned FullLaneMembers() const { return (1u << FullLanes()) - 1; }
  // [worker-thread or helper-thread, allocates, locks]
  const DecayLane& For(int member);

 private:
  DecayLevels& mLevels;
  int mMembers;
  AlignedVector<float> mPartial;
  std::array<DecayLane, kMaxDecayThreads> mLanes{};
  std::array<std::once_flag, kMaxDecayThreads> mPlanned;
};

// [worker-thread or helper-thread] m passes over u[0..m) into w[0..end):
// end = m, the frozen samples, or 2m.
void DirectBlock(const float* u, int m, int end, const DecayWork& work, float* w);

// [worker-thread or helper-thread] out[0..e) = (h_e ⊗ u)[e..m) for u[0..m),
// e = m/2, on `plan` of length m with `power`, the spectrum of h_e: the
// middle of the convolution, which the circular one of length m holds
// unwrapped. Only the first `given` samples of u are read; the rest are
// zeros.
void MiddleOfConvolution(const float* u, int given, FFTPlan& plan, const Complex* power, float* out);

// [worker-thread or helper-thread, allocates, locks, blocks] out[0..min(m,
// limit)) = the samples frozen by m passes over u[0..m), m = T >> level, on
// `lane`; `offset`: the block's place in the state buffer. u is only read.
// Hands halves to the team and waits for them; allocates only a lane's
// plans on its first use. A second half that nothing wants is not computed
// at all (a frozen sample never depends on what follows it).
void FrozenBlock(const float* u, int m, int level, size_t offset, const DecayWork& work, const DecayLane& lane,
                 float* out, int limit);

// [worker-thread or helper-thread] y[T..2T) = (h_e ⊗ z)[T..2T) for
// z = h_e ⊗ x (e = T/2), into `upper`, given the state of the top's second
// half, z[e..T): it needs z[e..T + e), and its second half only
// z[T..T + e). Three transforms of length T, on level 0's plan; `tail`
// holds e floats of scratch.
void TopUpperHalf(const float* x, int given, const DecayWork& work, const float* state, float* tail, float* upper);

}  // namespace olvenna::decay
