#include "synth/decay_blocks.h"

#include <algorithm>

#include "engine/complex_kernels.h"

namespace olvenna::decay {
namespace {

// A block's half goes to another thread from this length on; shorter tasks
// cost more to hand over than to run.
constexpr int kForkMinLength = 4096;

// Filters the plan's time buffer by the level's power, circularly, in place.
void FilterInPlace(FFTPlan& plan, const Complex* power) {
  plan.Forward();
  MultiplySpectra(plan.FreqBuffer(), power, plan.Bins());
  plan.InverseUnscaled();  // the 1/L is part of the power spectrum
}

void FrozenDirect(const float* u, int m, const DecayWork& work, const DecayLane& lane, float* out, int limit) {
  if (limit >= m) {
    DirectBlock(u, m, m, work, out);
    return;
  }
  DirectBlock(u, m, m, work, lane.partial);
  std::copy(lane.partial, lane.partial + limit, out);
}

// The state of the second half in out[e..m): once it is there, the halves
// are independent, and another member may take the first (with its own
// lane: it reads only u[0..e) and writes only out[0..e), the same memory when
// in place) while this thread goes on with the second (out[e..m) only).
void HalvesWithStateInOutput(const float* u, int m, int level, size_t next, const DecayWork& work,
                             const DecayLane& lane, float* out, int limit) {
  const int e = m / 2;
  float* state = out + e;
  MiddleOfConvolution(u, m, work.levels->Plan(level, lane.member), work.levels->Power(level), state);
  RunBoth(
      m >= kForkMinLength ? work.team : nullptr,
      [&](int member) { FrozenBlock(u, e, level + 1, next, work, work.crew->For(member), out, e); },
      [&] { FrozenBlock(state, e, level + 1, next, work, lane, out + e, limit - e); }, lane.member);
}

// The state of the second half in the state buffer, from `offset` on: it
// does not depend on the first half's passes, so a helper may compute it
// while this thread runs the first half.
void HalvesWithStateBuffer(const float* u, int m, int level, size_t offset, const DecayWork& work,
                           const DecayLane& lane, float* out, int limit) {
  const int e = m / 2;
  const size_t next = offset + static_cast<size_t>(e);
  float* state = work.state + offset;
  RunBoth(
      m >= kForkMinLength ? work.team : nullptr,
      [&] { MiddleOfConvolution(u, m, work.levels->Plan(level, lane.member), work.levels->Power(level), state); },
      [&] { FrozenBlock(u, e, level + 1, next, work, lane, out, e); });
  FrozenBlock(state, e, level + 1, next, work, lane, out + e, limit - e);
}

}  // namespace

Crew::Crew(DecayLevels& levels, int members, int directMax)
    : mLevels(levels), mMembers(members), mPartial(static_cast<size_t>(directMax) * static_cast<size_t>(members)) {
  for (int i = 0; i < members; ++i)
    mLanes[static_cast<size_t>(i)] = {.member = i, .partial = mPartial.data() + static_cast<size_t>(i * directMax)};
}

int Crew::FullLanes() const { return std::min(mMembers, DecayLevels::kFullLanes); }

const DecayLane& Crew::For(int member) {
  const auto i = static_cast<size_t>(member);
  std::call_once(mPlanned[i], [&] { mLevels.BuildLanePlans(member); });
  return mLanes[i];
}

void DirectBlock(const float* u, int m, int end, const DecayWork& work, float* w) {
  DirectPasses(u, m, end, work.a, work.b, work.taps, work.simd, w);
}

void MiddleOfConvolution(const float* u, int given, FFTPlan& plan, const Complex* power, float* out) {
  const int m = plan.Length(), e = m / 2;
  std::copy(u, u + given, plan.TimeBuffer());
  std::fill(plan.TimeBuffer() + given, plan.TimeBuffer() + m, 0.0f);
  FilterInPlace(plan, power);
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + m, out);
}

void FrozenBlock(const float* u, int m, int level, size_t offset, const DecayWork& work, const DecayLane& lane,
                 float* out, int limit) {
  if (limit <= 0) return;
  if (m <= work.directMax) {
    FrozenDirect(u, m, work, lane, out, limit);
    return;
  }
  const int e = m / 2;
  const size_t next = offset + static_cast<size_t>(e);
  if (limit <= e)
    FrozenBlock(u, e, level + 1, next, work, lane, out, limit);
  else if (!work.state)
    HalvesWithStateInOutput(u, m, level, next, work, lane, out, limit);
  else
    HalvesWithStateBuffer(u, m, level, offset, work, lane, out, limit);
}

void TopUpperHalf(const float* x, int given, const DecayWork& work, const float* state, float* tail, float* upper) {
  FFTPlan& plan = work.levels->Plan(0);
  const Complex* power = work.levels->Power(0);
  const int e = plan.Length() / 2;
  MiddleOfConvolution(x + e, std::max(0, given - e), plan, power, tail);  // the tail of x, zero-extended
  std::copy(state, state + e, plan.TimeBuffer());
  std::copy(tail, tail + e, plan.TimeBuffer() + e);
  FilterInPlace(plan, power);
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + 2 * e, upper);
  MiddleOfConvolution(tail, e, plan, power, upper + e);
}

}  // namespace olvenna::decay
