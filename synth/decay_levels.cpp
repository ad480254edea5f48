#include "synth/decay_levels.h"

#include <algorithm>
#include <cstddef>

#include "engine/system_memory.h"
#include "synth/decay_powers.h"

namespace olvenna::decay {
namespace {

// Offsets into the shared memory round up to 64 bytes, the alignment that
// the plans' own buffers have, so that the transform library picks the same
// kernels for them.
constexpr size_t kAlignFloats = 16;
constexpr size_t kAlignBins = 8;
size_t RoundUp(size_t n, size_t step) { return (n + step - 1) / step * step; }

// The lanes' buffers in the shared memory: lane l's time buffer from
// l·LaneStride on, its bins right after.
size_t LaneStride(int length) {
  const size_t half = static_cast<size_t>(length / 2);
  return half + RoundUp(2 * (half / 2 + 1), kAlignFloats);
}

}  // namespace

void DecayLevels::Allocate(int length, int directMax, bool topFirst, int lanes) {
  mLength = length;
  mTopFirst = topFirst;
  mPlans.resize(static_cast<size_t>(topFirst ? std::max(lanes, 1) : 1));
  mLaneBuffers.resize(mPlans.size() > kFullLanes ? mPlans.size() - kFullLanes : 0);
  for (int m = length; m > directMax; m /= 2) {
    for (auto& lane : mPlans) lane.push_back(nullptr);
    mPowerAt.push_back(nullptr);
    mPowers.push_back(nullptr);
  }
}

DecayLevels::~DecayLevels() {
  // The plans before the buffers they run on.
  for (auto& lane : mPlans) lane.clear();
}

void DecayLevels::BuildPlan(int level) {
  auto& plan = mPlans[0][static_cast<size_t>(level)];
  plan = std::make_unique<FFTPlan>();
  plan->Init(mLength >> level);
}

void DecayLevels::BuildTopForward() {
  auto& plan = mPlans[0][0];
  plan = std::make_unique<FFTPlan>();
  Complex* bins = TopBins();
  plan->InitForward(mLength, mShared.data(), bins);
}

void DecayLevels::AddTopInverse() { mPlans[0][0]->AddInverse(); }

Complex* DecayLevels::TopBins() {
  // Level 0's buffers, then both lanes', in the same memory.
  const size_t length = static_cast<size_t>(mLength);
  const size_t top = length + RoundUp(2 * (length / 2 + 1), kAlignFloats);
  if (mShared.empty()) mShared.resize(std::max(top, kFullLanes * LaneStride(mLength)));
  return reinterpret_cast<Complex*>(mShared.data() + length);
}

void DecayLevels::BuildLanePlans(int lane) {
  const auto l = static_cast<size_t>(lane);
  const int first = FirstLevel(lane);
  float* time = nullptr;
  if (lane < kFullLanes) {
    const size_t stride = LaneStride(mLength);
    if (mShared.size() < kFullLanes * stride) mShared.resize(kFullLanes * stride);
    time = mShared.data() + l * stride;
  } else {
    ScratchVector<float>& own = mLaneBuffers[l - kFullLanes];
    own.resize(LaneStride(mLength >> (first - 1)));
    time = own.data();
  }
  auto* bins = reinterpret_cast<Complex*>(time + (mLength >> first));
  for (int level = first; level < Count(); ++level) {
    auto& plan = mPlans[l][static_cast<size_t>(level)];
    plan = std::make_unique<FFTPlan>();
    plan->Init(mLength >> level, time, bins);
  }
}

void DecayLevels::Release(int level) {
  mPlans[0][static_cast<size_t>(level)].reset();
  mPowers[static_cast<size_t>(level)].reset();
  mPowerAt[static_cast<size_t>(level)] = nullptr;
}

// Every buffer of the call comes from blocks that go back to the system as
// they are freed (engine/system_memory.h); FFTW's tables of the full length
// come from the C heap, which keeps what is freed (6.4 MB of forward tables
// at 2^20 points). So the heap's free pages go back where those tables are
// freed, and nowhere else. The forward tables were allocated by the thread
// that planned them, in its own part of the heap, where the other levels'
// plans (made on a helper) would not find them: back to the system before
// those plans are made, below a heap-top guard of that thread's.
void DecayLevels::ReleaseTop(TopPart part) {
  if (part == TopPart::kForwardTables) {
    const HeapTopGuard aboveTheTables;
    mPlans[0][0]->ReleaseForward();
    ReturnFreeHeapMemory();
    return;
  }
  Release(0);
  ReturnFreeHeapMemory();  // what the full-length plan left in the heap
}

void DecayLevels::BuildPowers(float a, float b, SimdPath path, int first, int count, Complex* at) {
  if (count <= 0) return;
  int log2Length = 0;
  while ((1 << log2Length) < mLength) ++log2Length;
  AlignedVector<Complex*> targets(static_cast<size_t>(first + count), nullptr);
  AlignedVector<double> scales(targets.size(), 0.0);
  if (mTopFirst && !at) {
    // The levels below the full length one after another.
    size_t need = 0;
    for (int d = first; d < first + count; ++d)
      need += RoundUp(static_cast<size_t>((mLength >> d) / 2 + 1), kAlignBins);
    if (mPowerShared.size() < need) mPowerShared.resize(need);
  }
  size_t offset = 0;
  for (int d = first; d < first + count; ++d) {
    const size_t bins = static_cast<size_t>((mLength >> d) / 2 + 1);
    Complex* where = at;  // level 0 alone, where the caller put it
    if (where != nullptr) {
      // nothing to allocate
    } else if (mTopFirst) {
      where = mPowerShared.data() + offset;
      offset += RoundUp(bins, kAlignBins);
    } else {
      auto& power = mPowers[static_cast<size_t>(d)];
      power = std::make_unique<Spectrum>(bins);
      where = power->data();
    }
    mPowerAt[static_cast<size_t>(d)] = where;
    targets[static_cast<size_t>(d)] = where;
    scales[static_cast<size_t>(d)] = 1.0 / double(mLength >> d);
  }
  PowerTargets to{log2Length, first + count, targets.data(), scales.data()};
  to.firstLevel = first;
  if (!mCircle) mCircle = std::make_unique<HalfCircle>(mLength);
  ComputePowers(to, *mCircle, a, b, path);
  if (first + count >= Count()) mCircle.reset();  // the last levels are done
}

}  // namespace olvenna::decay
