#include "synth/decay_filter.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <system_error>
#include <thread>

#include "engine/denormal_guard.h"
#include "synth/decay_blocks.h"
#include "synth/decay_schedules.h"
#include "synth/fork_team.h"

namespace olvenna {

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
// precomputed per level (decay_levels.h; the blocks: decay_blocks.h). It
// does not depend on the first half, so another thread may compute it
// meanwhile. At the top, y[T..2T) = (h_e ⊗ z)[T..2T) with z = h_e ⊗ x takes
// three more transforms of length T. How the threads share the levels:
// decay_schedules.h.

namespace {

using decay::DecayWork;

// A second thread pays off once its share outweighs starting it and handing
// it work.
constexpr int kThreadMinLength = 16384;
// From this length on, the transforms of the full length (whose plan, power
// and work buffers are a third of the call's memory: 24 MB at 2^20 points)
// run and are freed before the other levels are set up, rather than beside
// them: 12 to 15 MB less at the peak, for a few ms more (measured at 2^20).
constexpr int kTopAloneMinLength = 1 << 20;

int DefaultThreads() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, decay::kMaxDecayThreads);
}

// The helper, for calls long enough to repay it (the longest inputs take
// more for their halves, see DecayTopFirst); null when none is wanted or can
// be had.
std::unique_ptr<ForkTeam> MakeTeam(int threads, int length) {
  if (threads < 2 || length < kThreadMinLength) return nullptr;
  try {
    return std::make_unique<ForkTeam>(1);
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had: the calling thread does everything
  }
}

// An input no longer than a direct block, in one.
void DecayDirect(const AlignedVector<float>& x, int length, bool head, const DecayWork& work,
                 AlignedVector<float>& y) {
  AlignedVector<float> xs(static_cast<size_t>(length));
  std::copy(x.begin(), x.end(), xs.begin());
  AlignedVector<float> out(2 * static_cast<size_t>(length));
  decay::DirectBlock(xs.data(), length, head ? length : 2 * length, work, out.data());
  y.assign(out.begin(), out.begin() + std::ptrdiff_t(head ? x.size() : 2 * x.size()));
}

// y receives 2·len(x) samples, or with `head` the first len(x).
void Decay(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y, bool head,
           const DecayPaths& paths) {
  const size_t n = x.size();
  if (n == 0) {
    y.clear();
    return;
  }
  int length = 1;
  while (static_cast<size_t>(length) < n) length *= 2;
  const DenormalGuard flush;
  DecayWork work{.a = a,
                 .b = b,
                 .directMax = std::max(paths.directMaxLength, 1),
                 .simd = ResolveSimd(paths.simd),
                 .taps = decay::MakeFusedTaps(a, b)};
  if (length <= work.directMax) {
    DecayDirect(x, length, head, work, y);
    return;
  }
  const std::unique_ptr<ForkTeam> team = MakeTeam(paths.threads, length);
  work.team = team.get();
  y.clear();
  if (head && length >= kTopAloneMinLength)
    decay::DecayTopFirst(x.data(), int(n), length, work, paths.threads, y);
  else
    decay::DecayBesideTheTop(x.data(), int(n), length, work, !head, y);
  if (!head) y.resize(2 * n);
}

}  // namespace

void ApplyDecayWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                         const DecayPaths& paths) {
  Decay(x, a, b, y, false, paths);
}

void ApplyDecayHeadWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                             const DecayPaths& paths) {
  Decay(x, a, b, y, true, paths);
}

void ApplyDecayHead(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y) {
  ApplyDecayHeadWithPaths(x, a, b, y, {.threads = DefaultThreads()});
}

void ApplyDecay(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y) {
  ApplyDecayWithPaths(x, a, b, y, {.threads = DefaultThreads()});
}

}  // namespace olvenna
