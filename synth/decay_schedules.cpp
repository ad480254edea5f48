#include "synth/decay_schedules.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "engine/complex_kernels.h"

namespace olvenna::decay {
namespace {

// The forward transform of x[0..given) (zeros beyond) at the full length,
// on level 0's plan, whose forward tables are freed right after it.
void TopForward(const float* x, int given, DecayLevels& levels) {
  FFTPlan& plan = levels.Plan(0);
  std::copy(x, x + given, plan.TimeBuffer());
  std::fill(plan.TimeBuffer() + given, plan.TimeBuffer() + plan.Length(), 0.0f);
  plan.Forward();
  levels.ReleaseTop(DecayLevels::TopPart::kForwardTables);
}

// After TopForward: the state of the top's second half, z[e..T) for
// z = h_e ⊗ x (e = T/2), into out[e..T), which holds level 0's power until
// then.
void TopInverseIntoOutput(DecayLevels& levels, float* out) {
  FFTPlan& plan = levels.Plan(0);
  const int m = plan.Length(), e = m / 2;
  MultiplySpectra(plan.FreqBuffer(), levels.Power(0), plan.Bins());
  plan.InverseUnscaled();  // the 1/L is part of the power spectrum
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + m, out + e);
}

// The full length on its own, its transforms here while the helper sets up
// the rest: level 0's power (in the output, 2 floats longer than T for its
// T/2 + 1 bins, until the inverse gives the state) beside the forward plan;
// the inverse plan beside the forward transform, whose tables are freed as
// soon as it is made; then the full lanes' plans (the levels below, taking
// the forward tables' place in the heap) beside the inverse and the other
// levels' powers. So no more memory is held at once than the full length's
// plan alone, and set-up and transforms overlap (measured at 2^20: the
// halves start 20-25 ms sooner). The powers of the levels below run here
// rather than on the helper, whose plans are the longer part (at 2^20, 15
// shared cores: 27-28 ms of plans against 4 of powers), and only after
// level 0's, with which they share a table. The lanes go to the helper alone: this thread, waiting
// for the inverse plan, would otherwise take them and hold up the inverse.
void FullLengthFirst(const float* x, int given, int length, const DecayWork& work, AlignedVector<float>& out) {
  DecayLevels& levels = *work.levels;
  Crew& crew = *work.crew;
  ForkedTask topPower(work.team, [&] {
    out.resize(static_cast<size_t>(length) + 2);
    levels.BuildPowers(work.a, work.b, work.simd, 0, 1, reinterpret_cast<Complex*>(out.data()));
  });
  levels.BuildTopForward();
  ForkedTask inversePlan(work.team, [&] { levels.AddTopInverse(); });
  TopForward(x, given, levels);
  ForkedTask lanes(
      work.team,
      [&] {
        for (int member = 0; member < crew.FullLanes(); ++member) crew.For(member);
      },
      0, 1u << 1);
  topPower.Join();
  inversePlan.Join();
  TopInverseIntoOutput(levels, out.data());
  levels.BuildPowers(work.a, work.b, work.simd, 1, levels.Count() - 1);
  lanes.Join();
}

// The helpers beyond the first start only for the halves: nothing before
// them has work for more than two threads.
void HelpersForTheHalves(ForkTeam* team, int members) {
  if (!team || members <= 1 + team->Helpers()) return;
  try {
    team->AddHelpers(members - 1 - team->Helpers());
  } catch (const std::system_error&) {
    // The threads there are do it all.
  }
}

// The two halves, independent once the state of the second is in y[e..T):
// the second on a member with a full lane, the first here; every block then
// offers its first half to whichever member is free. The second half is the
// shorter one where fewer than T samples are wanted (37 % of the first at
// N = 719810), so its thread plans the other lanes first: done before the
// first block is offered, which comes after the transforms of a block of
// length T/2.
void HalvesSharedOut(const float* x, int given, int length, const DecayWork& work, float* y) {
  Crew& crew = *work.crew;
  const int e = length / 2;
  RunBoth(
      work.team,
      [&](int member) {
        for (int other = crew.FullLanes(); other < crew.Members(); ++other) crew.For(other);
        FrozenBlock(y + e, e, 1, 0, work, crew.For(member), y + e, given - e);
      },
      [&] { FrozenBlock(x, e, 1, 0, work, crew.For(0), y, std::min(given, e)); }, 0, crew.FullLaneMembers());
}

}  // namespace

void DecayBesideTheTop(const float* x, int given, int length, DecayWork work, bool upper, AlignedVector<float>& out) {
  const int e = length / 2;
  const int limit = upper ? length : given;
  DecayLevels levels;
  levels.Allocate(length, work.directMax);
  work.levels = &levels;
  AlignedVector<float> scratch(static_cast<size_t>(e) * (upper ? 3 : 2) + static_cast<size_t>(work.directMax));
  float* topState = scratch.data();
  work.state = topState + e;
  const DecayLane lane{.member = 0, .partial = work.state + e};
  float* tail = lane.partial + work.directMax;

  // Whichever thread needs the powers first computes them (should that
  // throw, the other thread tries again).
  std::mutex powersMutex;
  bool powersDone = false;
  auto powers = [&] {
    std::lock_guard<std::mutex> lock(powersMutex);
    if (!powersDone) levels.BuildPowers(work.a, work.b, work.simd);
    powersDone = true;
  };
  if (upper)
    out.assign(2 * static_cast<size_t>(length), 0.0f);
  else
    out.resize(static_cast<size_t>(given));
  float* y = out.data();

  // The transforms of the full length on the helper, the state first; here
  // meanwhile the plans of the other levels and the first half.
  Signal stateReady;
  RunBoth(
      work.team,
      [&] {
        try {
          levels.BuildPlan(0);
          powers();
          MiddleOfConvolution(x, given, levels.Plan(0), levels.Power(0), topState);
        } catch (...) {
          stateReady.Set(false);
          throw;
        }
        stateReady.Set(true);
        if (upper)
          TopUpperHalf(x, given, work, topState, tail, y + length);
        else
          levels.Release(0);
      },
      [&] {
        powers();
        for (int level = 1; level < levels.Count(); ++level) levels.BuildPlan(level);
        FrozenBlock(x, e, 1, 0, work, lane, y, std::min(limit, e));
        if (stateReady.Wait()) FrozenBlock(topState, e, 1, 0, work, lane, y + e, limit - e);
      });
}

void DecayTopFirst(const float* x, int given, int length, DecayWork work, int threads, AlignedVector<float>& out) {
  const int members = work.team ? std::clamp(threads, 2, kMaxDecayThreads) : 1;
  DecayLevels levels;
  levels.Allocate(length, work.directMax, true, members);
  work.levels = &levels;
  // Every block keeps its state in its own output (sized T for that and cut
  // to `given` at the end), so the halves of every block are independent,
  // and the team's threads share them out, each with a lane of plans of its
  // own (a lane costs its buffers only: the transform library shares the
  // tables of equal lengths). The arithmetic of each block is the one of the
  // other paths, whichever thread and lane run it, so the result is the same
  // to the bit.
  Crew crew(levels, members, work.directMax);
  work.crew = &crew;
  FullLengthFirst(x, given, length, work, out);
  levels.ReleaseTop(DecayLevels::TopPart::kAll);
  HelpersForTheHalves(work.team, members);
  HalvesSharedOut(x, given, length, work, out.data());
  out.resize(static_cast<size_t>(given));
}

}  // namespace olvenna::decay
