#include "synth/decay_filter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "synth/decay_direct.h"
#include "synth/decay_levels.h"
#include "engine/fft_plan.h"
#include "engine/system_memory.h"
#include "engine/denormal_guard.h"
#include "synth/fork_team.h"
#include "engine/complex_kernels.h"
#include "engine/cpu_features.h"

namespace olvenna {

// Every knob of the computation, so that tests can pin each path and compare
// it with the others; ApplyDecay uses the measured defaults. directMaxLength:
// blocks up to this length run pass by pass; threads: a second thread takes
// independent work; avx2: the 8-wide kernels, where the CPU has them.
void ApplyDecayWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                         int directMaxLength, int threads, bool avx2);

// How the routine gets the result of the definition:
//
// After the first q passes, every index j ≥ q holds (h_q ⊗ x)[j], where
// h_q = (a + b·z⁻¹)^q: below q the frozen samples cut the filter off, above
// it each pass is a plain multiplication by a + b·z⁻¹. Hence y[T..2T) is
// part of the convolution h_T ⊗ x, and y[0..T) are the samples frozen by the
// T passes, F_T(x). These split in halves (m passes over u[0..m), e = m/2):
//   F_m(u)[0..e) = F_e(u[0..e)), as a frozen sample never looks ahead;
//   F_m(u)[e..m) = F_e((h_e ⊗ u)[e..m)), the last e passes applied to the
//                  state at indices e..m after the first e.
// That state is the middle of a convolution of m samples with e + 1 taps,
// which the circular convolution of length m holds unwrapped: one forward and
// one inverse transform per block, with the spectrum of h_e at length m
// precomputed per level. It does not depend on the first half, so a helper
// thread may compute it meanwhile. At the top, y[T..2T) = (h_e ⊗ z)[T..2T)
// with z = h_e ⊗ x takes three more transforms of length T, which the helper
// runs while the calling thread starts on the first half.

namespace {

using decay::DecayLevels;
using decay::FusedTaps;
using decay::kFusedPasses;

// Blocks up to this length run pass by pass (fused, see decay_direct.h).
// Measured on the target machine: a transform pair of 64 to 512 points costs
// 1 to 2.4 µs, about what the fused passes take for a block of 128 to 256
// frozen samples; 128 was as fast as 256 and leaves less rounding to
// accumulate.
constexpr int kDirectMaxLength = 128;
// A second thread pays off once its share outweighs starting it and handing
// it work; shorter tasks cost more to hand over than to run.
constexpr int kThreadMinLength = 16384;
constexpr int kForkMinLength = 4096;
// Threads at most, where the machine has them, for the longest inputs: each
// beyond the second costs a lane of plans for the blocks below the halves
// (2 MB at 2^20 points, within the peak of the full-length transforms that
// come first), and those transforms gain nothing from them. Measured at 2^20
// points on a 15-core machine: the decay takes 60, 52 and 43 ms (medians)
// with 2, 3 and 4 threads.
constexpr int kMaxThreads = 4;
// From this length on, the transforms of the full length (whose plan, power
// and work buffers are a third of the call's memory: 24 MB at 2^20 points)
// run and are freed before the other levels are set up, rather than beside
// them: 12 to 15 MB less at the peak, for a few ms more (measured at 2^20).
constexpr int kTopAloneMinLength = 1 << 20;

struct Crew;

struct DecayWork {
  float a;
  float b;
  int directMax;
  SimdPath simd;
  FusedTaps taps;
  DecayLevels* levels;
  ForkTeam* team;  // null: everything on the calling thread
  // The blocks of length m keep their state (m/2 floats) from their own
  // offset on and hand the part from offset + m/2 to the blocks below.
  float* state;
  // directMax floats, for a direct block of which only a part is wanted.
  float* partial;
  // The lane of the levels' plans that this thread's blocks use: the
  // thread's member number in the team.
  int lane;
  // A block may keep its state in the second half of its own output
  // (out + m/2 … out + m, which must exist even where fewer samples are
  // wanted), and may then run in place: the state is taken before the first
  // half is written, and the second half's output is written from its state
  // forward. No state buffer at all, so the two halves of every block are
  // independent once its state is known, and any thread of the team may
  // take the first while this one goes on with the second.
  bool stateInOutput;
  // With stateInOutput and a team: the settings of each member.
  Crew* crew;
};

// The settings of every member of a team (its lane and partial buffer), for
// blocks that keep their states in their output, and whether each lane's
// plans are made: For makes them once, whichever thread asks first.
struct Crew {
  std::array<DecayWork, kMaxThreads> members{};
  std::array<std::once_flag, kMaxThreads> planned;
  const DecayWork& For(int member) {
    DecayWork& work = members[static_cast<size_t>(member)];
    std::call_once(planned[static_cast<size_t>(member)], [&] { work.levels->BuildLanePlans(member); });
    return work;
  }
};

// m passes over u[0..m) into w[0..end): end = m, the frozen samples, or 2m.
void DirectBlock(const float* u, int m, int end, const DecayWork& work, float* w) {
  decay::DirectPasses(u, m, end, work.a, work.b, work.taps, work.simd, w);
}

// Filters the plan's time buffer by the level's power, circularly, in place.
void FilterInPlace(FFTPlan& plan, const Complex* power) {
  plan.Forward();
  MultiplySpectra(plan.FreqBuffer(), power, plan.Bins());
  plan.InverseUnscaled();  // the 1/L is part of the power spectrum
}

// out[0..e) = (h_e ⊗ u)[e..m) for u[0..m), e = m/2: the middle of the
// convolution, which the circular one of length m holds unwrapped. Only the
// first `given` samples of u are read; the rest are zeros.
void MiddleOfConvolution(const float* u, int given, FFTPlan& plan, const Complex* power, float* out) {
  const int m = plan.Length(), e = m / 2;
  std::copy(u, u + given, plan.TimeBuffer());
  std::fill(plan.TimeBuffer() + given, plan.TimeBuffer() + m, 0.0f);
  FilterInPlace(plan, power);
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + m, out);
}

// out[0..min(m, limit)) = the samples frozen by m passes over u[0..m),
// m = T >> level. u is only read. The state of the second half does not
// depend on the first half's passes, so the helper may compute it
// meanwhile; a second half that nothing wants is not computed at all (a
// frozen sample never depends on what follows it).
void FrozenBlock(const float* u, int m, int level, size_t offset, const DecayWork& work, float* out, int limit) {
  if (limit <= 0) return;
  if (m <= work.directMax) {
    if (limit >= m) {
      DirectBlock(u, m, m, work, out);
    } else {
      DirectBlock(u, m, m, work, work.partial);
      std::copy(work.partial, work.partial + limit, out);
    }
    return;
  }
  const int e = m / 2;
  const size_t next = offset + static_cast<size_t>(e);
  if (limit <= e) {
    FrozenBlock(u, e, level + 1, next, work, out, limit);
    return;
  }
  if (work.stateInOutput) {
    float* state = out + e;
    MiddleOfConvolution(u, m, work.levels->Plan(level, work.lane), work.levels->Power(level), state);
    if (work.team && m >= kForkMinLength) {
      // The first half reads only u[0..e) and writes only out[0..e) (the
      // same memory when in place), the second only out[e..m): another
      // member may take the first, with its own lane, while this thread
      // goes on with the second.
      RunBoth(
          work.team,
          [&](int member) { FrozenBlock(u, e, level + 1, next, work.crew->For(member), out, e); },
          [&] { FrozenBlock(state, e, level + 1, next, work, out + e, limit - e); }, work.lane);
    } else {
      FrozenBlock(u, e, level + 1, next, work, out, e);
      FrozenBlock(state, e, level + 1, next, work, out + e, limit - e);
    }
    return;
  }
  float* state = work.state + offset;
  RunBoth(
      m >= kForkMinLength ? work.team : nullptr,
      [&] { MiddleOfConvolution(u, m, work.levels->Plan(level, work.lane), work.levels->Power(level), state); },
      [&] { FrozenBlock(u, e, level + 1, next, work, out, e); });
  FrozenBlock(state, e, level + 1, next, work, out + e, limit - e);
}

// With z = h_e ⊗ x (e = T/2): the state of the second half, z[e..T).
void TopState(const float* x, int given, const DecayWork& work, float* state) {
  MiddleOfConvolution(x, given, work.levels->Plan(0), work.levels->Power(0), state);
}

// The same for the longest inputs, on level 0's plan, into out[e..T) of an
// output that holds level 0's power until then: frees the forward
// transform's tables once it is made and raises `forwardDone`; waits for
// `topReady` (the inverse planned and the power computed) before it goes on.
// False when that failed.
bool TopStateFreeingForward(const float* x, int given, DecayLevels& levels, Signal& forwardDone, Signal& topReady,
                            AlignedVector<float>& out) {
  FFTPlan& plan = levels.Plan(0);
  const int m = plan.Length(), e = m / 2;
  std::copy(x, x + given, plan.TimeBuffer());
  std::fill(plan.TimeBuffer() + given, plan.TimeBuffer() + m, 0.0f);
  plan.Forward();
  {
    // The forward tables were allocated by this thread, in its own part of
    // the heap, where the other levels' plans (made on the helper) would
    // not find them: back to the system before those plans are made.
    const HeapTopGuard aboveTheTables;
    levels.ReleaseForward(0);
    ReturnFreeHeapMemory();
  }
  forwardDone.Set(true);
  if (!topReady.Wait()) return false;
  MultiplySpectra(plan.FreqBuffer(), levels.Power(0), plan.Bins());
  plan.InverseUnscaled();  // the 1/L is part of the power spectrum
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + m, out.data() + e);
  return true;
}

// y[T..2T) = (h_e ⊗ z)[T..2T), which needs z[e..T + e) and whose second half
// needs only z[T..T + e). Three transforms of length T.
void TopUpperHalf(const float* x, int given, const DecayWork& work, const float* state, float* tail,
                  float* upper) {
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

int DefaultThreads() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
}

// The helper, for calls long enough to repay it (the longest inputs take
// more for their halves, see DecayByLevels); null when none is wanted or can
// be had.
std::unique_ptr<ForkTeam> MakeTeam(int threads, int length) {
  if (threads < 2 || length < kThreadMinLength) return nullptr;
  try {
    return std::make_unique<ForkTeam>(1);
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had: the calling thread does everything
  }
}

// The T frozen samples for x[0..given) (zeros beyond), T = length >
// work.directMax, by the recursion over the levels: with `upper` all 2T
// samples, else only the first `given`. y is sized here, when it is needed.
void DecayByLevels(const float* x, int given, int length, DecayWork work, int threads, AlignedVector<float>& out,
                   bool upper) {
  const int e = length / 2;
  const int limit = upper ? length : given;
  const bool topAlone = !upper && length >= kTopAloneMinLength;
  // Where the full length runs alone first, its halves split into
  // independent blocks all the way down, which up to `threads` threads share.
  const int members = !work.team ? 1 : topAlone ? std::clamp(threads, 2, kMaxThreads) : 2;
  DecayLevels levels;
  levels.Allocate(length, work.directMax, topAlone, members);
  work.levels = &levels;

  if (topAlone) {
    // The full length first, its transforms here while the helper sets up
    // the rest: the inverse is planned and level 0's power computed while
    // the forward transform runs (the power lies in the output, 2 floats
    // longer than T for its T/2 + 1 bins, until the inverse gives the
    // state); the forward transform's tables are freed as soon as it is
    // made, and the other levels' plans take their place while the inverse
    // runs; their powers are computed here once the inverse is done. So no
    // more memory is held at once than the full length's plan alone, and
    // set-up and transforms overlap (measured at 2^20: the halves start
    // 20-25 ms sooner). Then the two halves, which are independent once the
    // state of the second is known, and so on down: every block keeps its
    // state in its own output (sized T for that and cut to `given` at the
    // end), so its halves are independent too, and the team's threads share
    // them out, each with a lane of plans of its own (a lane costs its
    // buffers only: the transform library shares the tables of equal
    // lengths). The arithmetic of each block is the one of the other paths,
    // whichever thread and lane run it, so the result is the same to the
    // bit.
    const int fullLanes = std::min(members, DecayLevels::kFullLanes);
    AlignedVector<float> partial(static_cast<size_t>(work.directMax) * static_cast<size_t>(members));
    Crew crew;
    for (int i = 0; i < members; ++i) {
      DecayWork& member = crew.members[static_cast<size_t>(i)];
      member = work;
      member.stateInOutput = true;
      member.lane = i;
      member.partial = partial.data() + static_cast<size_t>(i * work.directMax);
      member.crew = &crew;
    }
    Signal planned, forwardDone, topReady;
    auto setUp = [&] {
      try {
        out.resize(static_cast<size_t>(length) + 2);
        levels.BuildPowers(work.a, work.b, work.simd, 0, 1, reinterpret_cast<Complex*>(out.data()));
        if (!planned.Wait()) return;
        levels.AddTopInverse();
      } catch (...) {
        topReady.Set(false);
        throw;
      }
      topReady.Set(true);
      if (!forwardDone.Wait()) return;
      for (int lane = 0; lane < fullLanes; ++lane) crew.For(lane);
    };
    auto transform = [&] {
      bool topDone = false;
      try {
        levels.BuildTopForward();
        planned.Set(true);
        topDone = TopStateFreeingForward(x, given, levels, forwardDone, topReady, out);
      } catch (...) {
        planned.Set(false);
        forwardDone.Set(false);
        throw;
      }
      // Here rather than on the helper, whose plans are the longer part (at
      // 2^20: 7-9 ms of plans against 5 of powers). Only after level 0's
      // power, with which they share a table.
      if (topDone) levels.BuildPowers(work.a, work.b, work.simd, 1, levels.Count() - 1);
    };
    if (work.team) {
      RunBoth(work.team, setUp, transform);
    } else {
      // One thread: each step once what it waits for is done.
      out.resize(static_cast<size_t>(length) + 2);
      levels.BuildPowers(work.a, work.b, work.simd, 0, 1, reinterpret_cast<Complex*>(out.data()));
      levels.BuildTopForward();
      levels.AddTopInverse();
      topReady.Set(true);
      TopStateFreeingForward(x, given, levels, forwardDone, topReady, out);
      levels.BuildPowers(work.a, work.b, work.simd, 1, levels.Count() - 1);
      crew.For(0);
    }
    float* y = out.data();
    levels.Release(0);
    ReturnFreeHeapMemory();  // what the full-length plan left in the heap
    // The helpers beyond the first start only now: nothing before the
    // halves has work for them.
    if (work.team && members > 1 + work.team->Helpers()) {
      try {
        work.team->AddHelpers(members - 1 - work.team->Helpers());
      } catch (const std::system_error&) {
        // The threads there are do it all.
      }
    }
    // The second half on a member with a full lane, the first here; every
    // block then offers its first half to whichever member is free. The
    // second half is the shorter one where fewer than T samples are wanted
    // (37 % of the first at N = 719810), so its thread plans the other
    // lanes first: done before the first block is offered, which comes after
    // the transforms of a block of length T/2.
    RunBoth(
        work.team,
        [&](int member) {
          for (int lane = fullLanes; lane < members; ++lane) crew.For(lane);
          FrozenBlock(y + e, e, 1, 0, crew.For(member), y + e, limit - e);
        },
        [&] { FrozenBlock(x, e, 1, 0, crew.members[0], y, std::min(limit, e)); }, 0, (1u << fullLanes) - 1);
    out.resize(static_cast<size_t>(given));
    return;
  }
  AlignedVector<float> scratch(static_cast<size_t>(e) * (upper ? 3 : 2) + static_cast<size_t>(work.directMax));
  float* topState = scratch.data();
  work.state = topState + e;
  work.partial = work.state + e;
  float* tail = work.partial + work.directMax;

  // Whichever thread needs the powers first computes them (should that
  // throw, the other thread tries again).
  std::mutex powersMutex;
  bool powersDone = false;
  auto powers = [&] {
    std::lock_guard<std::mutex> lock(powersMutex);
    if (!powersDone) levels.BuildPowers(work.a, work.b, work.simd);
    powersDone = true;
  };
  auto otherPlans = [&] {
    for (int level = 1; level < levels.Count(); ++level) levels.BuildPlan(level);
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
          TopState(x, given, work, topState);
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
        otherPlans();
        FrozenBlock(x, e, 1, 0, work, y, std::min(limit, e));
        if (stateReady.Wait()) FrozenBlock(topState, e, 1, 0, work, y + e, limit - e);
      });
}

// y receives `wanted` samples: 2·len(x) (all of them) or len(x) (the head).
void Decay(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y, bool head, int directMaxLength,
           int threads, bool avx2) {
  const size_t n = x.size();
  if (n == 0) {
    y.clear();
    return;
  }
  int length = 1;
  while (static_cast<size_t>(length) < n) length *= 2;
  const int directMax = std::max(directMaxLength, 1);
  const DenormalGuard flush;
  DecayWork work{a,       b,       directMax, ResolveSimd(avx2 ? SimdPath::kAvx2 : SimdPath::kSse), decay::MakeFusedTaps(a, b),
                 nullptr, nullptr, nullptr,   nullptr,                 0,
                 false,   nullptr};

  if (length <= directMax) {
    AlignedVector<float> xs(static_cast<size_t>(length));
    std::copy(x.begin(), x.end(), xs.begin());
    AlignedVector<float> out(2 * static_cast<size_t>(length));
    DirectBlock(xs.data(), length, head ? length : 2 * length, work, out.data());
    y.assign(out.begin(), out.begin() + std::ptrdiff_t(head ? n : 2 * n));
    return;
  }

  const std::unique_ptr<ForkTeam> team = MakeTeam(threads, length);
  work.team = team.get();
  y.clear();
  DecayByLevels(x.data(), int(n), length, work, threads, y, !head);
  if (!head) y.resize(2 * n);
}

}  // namespace

void ApplyDecayWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                         int directMaxLength, int threads, bool avx2) {
  Decay(x, a, b, y, false, directMaxLength, threads, avx2);
}

void ApplyDecayHeadWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                             int directMaxLength, int threads, bool avx2) {
  Decay(x, a, b, y, true, directMaxLength, threads, avx2);
}

void ApplyDecayHead(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y) {
  ApplyDecayHeadWithPaths(x, a, b, y, kDirectMaxLength, DefaultThreads(), true);
}

void ApplyDecay(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y) {
  ApplyDecayWithPaths(x, a, b, y, kDirectMaxLength, DefaultThreads(), true);
}

}  // namespace olvenna
