#include "synth/decay_levels.h"

#include <cstddef>

#include "synth/decay_powers.h"

namespace olvenna::decay {

void DecayLevels::Allocate(int length, int directMax) {
  mLength = length;
  for (int m = length; m > directMax; m /= 2) {
    mPlans.push_back(nullptr);
    mPowers.push_back(nullptr);
  }
}

DecayLevels::~DecayLevels() = default;

void DecayLevels::BuildPlan(int level) {
  auto& plan = mPlans[static_cast<size_t>(level)];
  plan = std::make_unique<FFTPlan>();
  plan->Init(mLength >> level);
}

void DecayLevels::Release(int level) {
  mPlans[static_cast<size_t>(level)].reset();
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
