#include "synth/decay_levels.h"

#include <cstddef>

#include "synth/decay_powers.h"

namespace olvenna::decay {

void DecayLevels::Allocate(int length, int directMax) {
  mLength = length;
  for (int m = length; m > directMax; m /= 2) {
    mPlans.push_back(nullptr);
    mPowers.push_back(std::make_unique<Spectrum>(static_cast<size_t>(m / 2 + 1)));
  }
}

DecayLevels::~DecayLevels() = default;

void DecayLevels::BuildPlan(int level) {
  auto& plan = mPlans[static_cast<size_t>(level)];
  plan = std::make_unique<FFTPlan>();
  plan->Init(mLength >> level);
}

void DecayLevels::BuildPowers(float a, float b, bool avx2) {
  int log2Length = 0;
  while ((1 << log2Length) < mLength) ++log2Length;
  AlignedVector<Complex*> targets;
  AlignedVector<double> scales;
  for (size_t d = 0; d < mPowers.size(); ++d) {
    targets.push_back(mPowers[d]->data());
    scales.push_back(1.0 / double(mLength >> d));
  }
  const PowerTargets to{log2Length, Count(), targets.data(), scales.data()};
  ComputePowers(to, a, b, avx2);
}

}  // namespace olvenna::decay
