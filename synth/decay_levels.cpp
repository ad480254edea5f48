#include "synth/decay_levels.h"

#include <cstddef>

#include "synth/decay_powers.h"

namespace olvenna::decay {

void DecayLevels::Allocate(int length, int directMax) {
  mLength = length;
  for (int m = length; m > directMax; m /= 2) {
    for (auto& lane : mPlans) lane.push_back(nullptr);
    mPowers.push_back(nullptr);
  }
}

DecayLevels::~DecayLevels() {
  // The plans before the lanes' buffers they run on.
  for (auto& lane : mPlans) lane.clear();
}

void DecayLevels::BuildPlan(int level) {
  auto& plan = mPlans[0][static_cast<size_t>(level)];
  plan = std::make_unique<FFTPlan>();
  plan->Init(mLength >> level);
}

void DecayLevels::BuildLanePlans(int lane, int first) {
  const auto l = static_cast<size_t>(lane);
  const int longest = mLength >> first;
  mLaneTime[l].resize(static_cast<size_t>(longest));
  mLaneFreq[l].resize(static_cast<size_t>(longest / 2 + 1));
  for (int level = first; level < Count(); ++level) {
    auto& plan = mPlans[l][static_cast<size_t>(level)];
    plan = std::make_unique<FFTPlan>();
    plan->Init(mLength >> level, mLaneTime[l].data(), mLaneFreq[l].data());
  }
}

void DecayLevels::Release(int level) {
  mPlans[0][static_cast<size_t>(level)].reset();
  mPowers[static_cast<size_t>(level)].reset();
}

void DecayLevels::BuildPowers(float a, float b, bool avx2, int first, int count) {
  if (count <= 0) return;
  int log2Length = 0;
  while ((1 << log2Length) < mLength) ++log2Length;
  AlignedVector<Complex*> targets(static_cast<size_t>(first + count), nullptr);
  AlignedVector<double> scales(targets.size(), 0.0);
  for (int d = first; d < first + count; ++d) {
    auto& power = mPowers[static_cast<size_t>(d)];
    power = std::make_unique<Spectrum>(static_cast<size_t>((mLength >> d) / 2 + 1));
    targets[static_cast<size_t>(d)] = power->data();
    scales[static_cast<size_t>(d)] = 1.0 / double(mLength >> d);
  }
  PowerTargets to{log2Length, first + count, targets.data(), scales.data()};
  to.firstLevel = first;
  ComputePowers(to, a, b, avx2);
}

}  // namespace olvenna::decay
