#pragma once
// The rule every input sample passes before it enters a convolution's
// history: a sample that is not a number or infinite is taken as silence,
// and a finite sample beyond ±kInputBound is limited to it. A NaN or an
// infinity that entered the history would make every output sample for the
// whole response length non-finite (3.3 s of "Hall"); a sample of 3e38 would
// overflow the convolution's sums the same way. The bound is far above any
// real signal and far below where a convolution's sums could overflow.
//
// Every function is [any-thread] (tags: framework/thread_contract.h): pure
// arithmetic on the caller's arrays, real-time safe, 4 samples at a time.

#include <cstdint>

namespace olvenna {

// +120 dBFS against full scale 1.0: far above any real signal.
inline constexpr float kInputBound = 1.0e6f;

// What one pass replaced.
struct InputGuardCount {
  int64_t nonFinite = 0;  // NaN or ±inf, now 0
  int64_t limited = 0;    // finite beyond the bound, now ±kInputBound
  int64_t first = -1;     // index of the first sample replaced; -1 for none

  int64_t Replaced() const { return nonFinite + limited; }
};

// out[i] = in[i] under the rule, for i in [0, count). `out` may be `in`
// (floats). Other samples, subnormal ones included, pass unchanged (the
// double ones rounded to float).
InputGuardCount GuardInput(const float* in, float* out, int64_t count);
InputGuardCount GuardInput(const double* in, float* out, int64_t count);

}  // namespace olvenna
