#include "synth/decay_filter.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "synth/decay_direct.h"
#include "synth/decay_levels.h"
#include "engine/fft_plan.h"
#include "engine/denormal_guard.h"
#include "synth/fork_helper.h"
#include "engine/complex_kernels.h"
#include "engine/cpu_features.h"

namespace olvenna {

// Every knob of the computation, so that tests can pin each path and compare
// it with the others; ApplyDecay uses the measured defaults. directMaxLength:
// blocks up to this length run pass by pass; threads: a second thread takes
// independent work; avx2: the 8-wide kernels, where the CPU has them.
void ApplyDecayWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                         int directMaxLength, bool threads, bool avx2);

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
using decay::ForkHelper;
using decay::FusedTaps;
using decay::kFusedPasses;
using decay::RunBoth;
using decay::Signal;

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

struct DecayWork {
  float a;
  float b;
  int directMax;
  bool avx2;
  FusedTaps taps;
  DecayLevels* levels;
  ForkHelper* helper;  // null: everything on the calling thread
  // The blocks of length m keep their state (m/2 floats) from their own
  // offset on and hand the part from offset + m/2 to the blocks below.
  float* state;
};

// m passes over u[0..m) into w[0..end): end = m, the frozen samples, or 2m.
void DirectBlock(const float* u, int m, int end, const DecayWork& work, float* w) {
  if (m < kFusedPasses)
    decay::DirectPassesScalar(u, m, end, work.a, work.b, w);
  else if (work.avx2)
    decay::DirectPassesAvx2(u, m, end, work.taps, w);
  else
    decay::DirectPassesSse(u, m, end, work.taps, w);
}

// Filters the plan's time buffer by the level's power, circularly, in place.
void FilterInPlace(FFTPlan& plan, const Complex* power) {
  plan.Forward();
  MultiplySpectra(plan.FreqBuffer(), power, plan.Bins());
  plan.InverseUnscaled();  // the 1/L is part of the power spectrum
}

// out[0..e) = (h_e ⊗ u)[e..m) for u[0..m), e = m/2: the middle of the
// convolution, which the circular one of length m holds unwrapped.
void MiddleOfConvolution(const float* u, FFTPlan& plan, const Complex* power, float* out) {
  const int m = plan.Length(), e = m / 2;
  std::copy(u, u + m, plan.TimeBuffer());
  FilterInPlace(plan, power);
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + m, out);
}

// out[0..e) = (h_e ⊗ u)[e..m) for u[0..e) followed by zeros.
void TailOfConvolution(const float* u, FFTPlan& plan, const Complex* power, float* out) {
  const int m = plan.Length(), e = m / 2;
  std::copy(u, u + e, plan.TimeBuffer());
  std::fill(plan.TimeBuffer() + e, plan.TimeBuffer() + m, 0.0f);
  FilterInPlace(plan, power);
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + m, out);
}

// out[0..m) = the samples frozen by m passes over u[0..m), m = T >> level.
// u is only read. The state of the second half does not depend on the first
// half's passes, so the helper may compute it meanwhile.
void FrozenBlock(const float* u, int m, int level, size_t offset, const DecayWork& work, float* out) {
  if (m <= work.directMax) {
    DirectBlock(u, m, m, work, out);
    return;
  }
  const int e = m / 2;
  float* state = work.state + offset;
  const size_t next = offset + static_cast<size_t>(e);
  RunBoth(
      m >= kForkMinLength ? work.helper : nullptr,
      [&] { MiddleOfConvolution(u, work.levels->Plan(level), work.levels->Power(level), state); },
      [&] { FrozenBlock(u, e, level + 1, next, work, out); });
  FrozenBlock(state, e, level + 1, next, work, out + e);
}

// With z = h_e ⊗ x (e = T/2): the state of the second half, z[e..T).
void TopState(const float* x, const DecayWork& work, float* state) {
  MiddleOfConvolution(x, work.levels->Plan(0), work.levels->Power(0), state);
}

// y[T..2T) = (h_e ⊗ z)[T..2T), which needs z[e..T + e) and whose second half
// needs only z[T..T + e). Three transforms of length T.
void TopUpperHalf(const float* x, const DecayWork& work, const float* state, float* tail, float* upper) {
  FFTPlan& plan = work.levels->Plan(0);
  const Complex* power = work.levels->Power(0);
  const int e = plan.Length() / 2;
  TailOfConvolution(x + e, plan, power, tail);
  std::copy(state, state + e, plan.TimeBuffer());
  std::copy(tail, tail + e, plan.TimeBuffer() + e);
  FilterInPlace(plan, power);
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + 2 * e, upper);
  TailOfConvolution(tail, plan, power, upper + e);
}

// The second thread, for calls long enough to repay it; null when it is
// not wanted or cannot be had.
std::unique_ptr<ForkHelper> MakeHelper(bool threads, int length) {
  std::unique_ptr<ForkHelper> helper;
  if (threads && length >= kThreadMinLength && std::thread::hardware_concurrency() > 1) {
    try {
      helper = std::make_unique<ForkHelper>();
    } catch (const std::system_error&) {
      // No thread to be had: the calling thread does everything.
    }
  }
  return helper;
}

// y[0..2T) for xs[0..T), T = length > work.directMax, by the recursion over
// the levels.
void DecayByLevels(const float* xs, int length, DecayWork work, float* y) {
  const int e = length / 2;
  DecayLevels levels;
  levels.Allocate(length, work.directMax);
  AlignedVector<float> scratch(static_cast<size_t>(length) + static_cast<size_t>(e));
  float* topState = scratch.data();
  float* tail = topState + e;
  work.levels = &levels;
  work.state = tail + e;

  // Whichever thread needs the powers first computes them (should that
  // throw, the other thread tries again).
  std::mutex powersMutex;
  bool powersDone = false;
  auto powers = [&] {
    std::lock_guard<std::mutex> lock(powersMutex);
    if (!powersDone) levels.BuildPowers(work.a, work.b, work.avx2);
    powersDone = true;
  };
  // The transforms of the full length on the helper, the state first; here
  // meanwhile the plans of the other levels and the first half.
  Signal stateReady;
  RunBoth(
      work.helper,
      [&] {
        try {
          levels.BuildPlan(0);
          powers();
          TopState(xs, work, topState);
        } catch (...) {
          stateReady.Set(false);
          throw;
        }
        stateReady.Set(true);
        TopUpperHalf(xs, work, topState, tail, y + length);
      },
      [&] {
        powers();
        for (int level = 1; level < levels.Count(); ++level) levels.BuildPlan(level);
        FrozenBlock(xs, e, 1, 0, work, y);
        if (stateReady.Wait()) FrozenBlock(topState, e, 1, 0, work, y + e);
      });
}

}  // namespace

void ApplyDecayWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                         int directMaxLength, bool threads, bool avx2) {
  const size_t n = x.size();
  if (n == 0) {
    y.clear();
    return;
  }
  int length = 1;
  while (static_cast<size_t>(length) < n) length *= 2;
  const int directMax = std::max(directMaxLength, 1);
  const DenormalGuard flush;
  DecayWork work{a, b, directMax, avx2 && CpuHasAvx2Fma(), decay::MakeFusedTaps(a, b), nullptr, nullptr, nullptr};

  AlignedVector<float> xs(static_cast<size_t>(length));
  std::copy(x.begin(), x.end(), xs.begin());
  y.assign(2 * static_cast<size_t>(length), 0.0f);
  if (length <= directMax) {
    DirectBlock(xs.data(), length, 2 * length, work, y.data());
    y.resize(2 * n);
    return;
  }

  const std::unique_ptr<ForkHelper> helper = MakeHelper(threads, length);
  work.helper = helper.get();
  DecayByLevels(xs.data(), length, work, y.data());
  y.resize(2 * n);
}

void ApplyDecay(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y) {
  ApplyDecayWithPaths(x, a, b, y, kDirectMaxLength, true, true);
}

}  // namespace olvenna
