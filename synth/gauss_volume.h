#pragma once
// Image-source room model: every room is one axis of a lattice of mirror
// sources. The table V[s] holds the reflection-weighted number of sources
// within squared distance s (square metres, 0 ≤ s ≤ R²) of the listener.
// Threads: tags of framework/thread_contract.h beside each call.

#include <cstdint>
#include <vector>

#include "engine/aligned_vector.h"
#include "engine/cpu_features.h"
#include "synth/voom.h"

namespace olvenna {

// One lattice axis in whole metres.
struct RoomAxis {
  int size = 1;             // lattice spacing, ≥ 1
  int depth = 0;            // source offset, 0 … size/2
  float reflection = 0.0f;  // amplitude per bounce, 0 … 0.99
};

// [any-thread] Clamps a generator image into a lattice axis (float, then
// truncation).
RoomAxis MakeRoomAxis(const VoomImage& image);

// [any-thread] Distance in metres at which the slowest-decaying axis has
// lost `rangeDb`, at least 1 and at most kMaxRoomRadius.
int RoomRadius(const std::vector<RoomAxis>& axes, float rangeDb);
inline constexpr int kMaxRoomRadius = 1701;

// Entries a table holds beyond R², so that vector loops may finish their last
// block without a scalar tail.
inline constexpr int kTableSpare = 8;

// [worker-thread, allocates, blocks] Adds shifted, weighted copies of src
// into dst, pass by pass:
//   for k in [0, count): for s in [shifts[k], end): dst[s] += weights[k] · src[s − shifts[k]]
// Every s receives its terms in ascending k (plain multiply, then add), so the
// result is bit-identical to that loop whatever path runs and however many
// threads share the destination range (up to `threads`, each taking whole
// cache blocks). Passes with a zero weight are skipped. dst and src must hold
// end + kTableSpare entries; the spare entries of dst receive unspecified
// finite values. `path`: see engine/cpu_features.h.
void AccumulateShifted(float* dst, const float* src, int end, const int* shifts, const float* weights, int count,
                       SimdPath path = SimdPath::kAuto, int threads = 1);

// [any-thread] Threads a synthesis stage splits its work over: 2 where the
// machine has more than one core (the plug-in runs one computation at a
// time).
int SynthesisThreads();

// Which room tables outlive the build: all of them (for tests and tools that
// look at each axis), or only the last, V_K, which is all the envelope
// reads; then each table is freed as soon as the next one is built from it,
// so that no more than two exist at a time (two of 11.6 MB at the largest
// radius, where keeping every table of five axes took 58 MB).
enum class RoomTables { kEvery, kVolumeOnly };

class GaussVolume {
 public:
  // Room tables built one axis at a time, each from the previous one.
  static constexpr int kAxisAccumulation = 1;

  // [worker-thread, allocates, blocks] Rebuilds the tables for these axes
  // (at least one) and radius R ≥ 1.
  void Build(const std::vector<RoomAxis>& axes, int radius, RoomTables keep = RoomTables::kEvery);
  // [worker-thread, allocates] Returns to the empty state and frees the
  // tables.
  void Clear();

  // [worker-thread] What the last Build made, until the next one.
  int Method() const { return mMethod; }
  int K() const { return mK; }
  int R() const { return mR; }
  int RSquared() const { return mR2; }
  // tables[j][s] counts with axes 0 … j; R² + 1 + kTableSpare entries
  // (empty for j < K − 1 after a build that kept only the volume).
  const AlignedVector<float>& Table(int j) const { return mTables[size_t(j)]; }
  // Bytes the tables hold.
  size_t Bytes() const;
  // The table of all axes: V_K.
  const AlignedVector<float>& Volume() const { return mTables.back(); }
  const std::vector<int>& Offsets() const { return mOffsets; }

 private:
  void BuildPowers(int j);
  void BuildFirstAxis();
  void AccumulateAxis(int j);

  int mMethod = 0;
  int mK = 0;
  int mR = 0;
  int mR2 = 0;
  AlignedVector<AlignedVector<float>> mTables;
  std::vector<int> mSizes;
  std::vector<int> mOffsets;
  std::vector<float> mReflections;
  AlignedVector<AlignedVector<float>> mPowers;
};

}  // namespace olvenna
