#pragma once
// The per-level data of one decay computation: a transform plan and a power
// spectrum for each block length that does not run pass by pass.
// Threads (tags of framework/thread_contract.h beside each call): Allocate
// and destruction on the thread whose call computes. BuildPlan of different
// levels, BuildLanePlans and BuildPowers may run on different threads at
// once; the calls of BuildPowers follow one another (they share a table),
// once per level; a plan serves one thread at a time, and the plans of one
// lane share their buffers, so a lane serves one thread at a time.

#include <memory>
#include <vector>

#include "engine/aligned_vector.h"
#include "engine/fft_plan.h"
#include "synth/decay_powers.h"

namespace olvenna::decay {

// Per level d (length L = T >> d, for the blocks of that length): the plan
// and the spectrum of (a + b·z⁻¹)^(L/2) at length L, divided by L so that the
// unscaled inverse transform yields the filtered signal. Built once per call
// and freed when the call ends, also when it ends by throwing (hence Allocate
// outside the constructor, so that the destructor always runs).
class DecayLevels {
 public:
  // [worker-thread]
  DecayLevels() = default;
  // [worker-thread, allocates, locks]
  ~DecayLevels();
  DecayLevels(const DecayLevels&) = delete;
  DecayLevels& operator=(const DecayLevels&) = delete;

  // [worker-thread, allocates] One level for each block length from
  // `length` (a power of two) down to the shortest above directMax; shorter
  // blocks run pass by pass. Plans and powers are allocated when they are
  // built.
  // topFirst: the full length (level 0) runs on its own buffers, which the
  // other levels then take over in lanes (BuildLanePlans) once level 0 is
  // released: 8 MB at 2^20 whose pages are already in place instead of
  // fresh ones, a page fault every 4 KB. The other levels' plans may be made
  // (not run) while level 0 still transforms in those buffers, and their
  // powers computed meanwhile: level 0's power lies in the caller's memory.
  // `lanes` (topFirst only): how many threads' sets of plans there may be.
  void Allocate(int length, int directMax, bool topFirst = false, int lanes = kFullLanes);

  // [worker-thread or helper-thread]
  int Count() const { return static_cast<int>(mPowerAt.size()); }
  // [worker-thread or helper-thread, allocates, locks] Without topFirst: the
  // plan of one level, in lane 0, with buffers of its own.
  void BuildPlan(int level);
  // [worker-thread or helper-thread, allocates, locks] topFirst only: level
  // 0's plan in two steps, its forward transforms first; AddTopInverse may
  // run on another thread while that plan transforms forward.
  void BuildTopForward();
  void AddTopInverse();
  // [worker-thread or helper-thread, allocates, locks] topFirst only: the
  // plans of levels [FirstLevel(lane), Count()) in `lane`, all on one pair
  // of buffers sized for the longest of them, a set of plans for one thread. The full lanes take over level 0's buffers
  // (their plans may be made while level 0 still transforms, and run once
  // it is released); the others have buffers of their own, allocated here.
  // A lane's plans of lengths that lane 0 already holds cost the transform
  // library next to nothing (it shares their tables).
  void BuildLanePlans(int lane);
  // [any-thread] The first level a lane has plans for: the full lanes serve
  // the two halves (level 1); the others only the blocks below them, a
  // quarter of the length and half the memory of a full lane.
  static int FirstLevel(int lane) { return lane < kFullLanes ? 1 : 2; }
  // [worker-thread or helper-thread, allocates, locks] Frees a level's plan
  // (in lane 0) and power once nothing needs them any more.
  void Release(int level);
  // [worker-thread, allocates, locks] topFirst only: frees what only level
  // 0's forward transforms need, once it has made its last one (from the
  // thread that built its plan), or all of level 0 once the halves need it
  // no more; either way the heap's free pages go back to the system (see
  // the .cpp: the one place where the decay returns memory).
  enum class TopPart { kForwardTables, kAll };
  void ReleaseTop(TopPart part);

  // Raising to a power multiplies the relative error of a bin by the
  // exponent. Float bins (a + b alone rounds by half an ulp) left errors of
  // 1e-3 of the signal at T = 131072 where the filter barely decays, and the
  // exponent reaches 2^19 for the longest inputs, so the bins are evaluated
  // and squared in double and only the result is rounded.
  // [worker-thread or helper-thread, allocates] Builds the powers of levels
  // [first, first + count) (allocating them): the same chains of squarings
  // whichever levels are kept, so building them apart gives the same bits
  // as all at once, for the cost of running the chains once per call. With topFirst, level 0 alone, into `at` (the
  // caller's memory, T/2 + 1 bins, aligned like an AlignedVector's), or
  // levels [1, Count()).
  void BuildPowers(float a, float b, SimdPath path, int first, int count, Complex* at = nullptr);
  void BuildPowers(float a, float b, SimdPath path) { BuildPowers(a, b, path, 0, Count()); }

  static constexpr int kFullLanes = 2;
  // [worker-thread or helper-thread] Once built.
  FFTPlan& Plan(int level, int lane = 0) { return *mPlans[static_cast<size_t>(lane)][static_cast<size_t>(level)]; }
  const Complex* Power(int level) const { return mPowerAt[static_cast<size_t>(level)]; }

 private:
  // topFirst: level 0's bins in the shared memory, which this sizes for
  // level 0 and for the lanes on first use.
  Complex* TopBins();

  int mLength = 0;
  bool mTopFirst = false;
  // Per lane, per level; built by BuildPlan or BuildLanePlans.
  std::vector<std::vector<std::unique_ptr<FFTPlan>>> mPlans;
  // Per level, where its power lies: in mPowers or, with topFirst, in
  // mPowerShared.
  std::vector<Complex*> mPowerAt;
  std::vector<std::unique_ptr<Spectrum>> mPowers;
  // topFirst: level 0's buffers, then the full lanes' (the destructor frees
  // the plans first); the powers of levels [1, Count()).
  ScratchVector<float> mShared;  // every transform writes its input first
  // The buffers of the lanes beyond the full ones, one each.
  std::vector<ScratchVector<float>> mLaneBuffers;
  Spectrum mPowerShared;
  // The circle the powers start from, from the first call of BuildPowers to
  // the one that builds the last levels (2 MB at 2^20, and 131 073 sines
  // and cosines).
  std::unique_ptr<HalfCircle> mCircle;
};

}  // namespace olvenna::decay
