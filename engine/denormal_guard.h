#pragma once
// Flushes denormal floats to zero for the lifetime of the guard (FTZ and DAZ
// in the SSE control register) and restores the caller's mode afterwards.
// The setting belongs to the thread that constructs it, so every thread that
// does the arithmetic holds its own guard. [any-thread] (tags:
// framework/thread_contract.h): two register accesses, no system call.
//
// Why: decaying signals (a reverb tail, the decay filter's high frequencies
// over 20 s) fall far below the smallest normal float, and arithmetic on
// denormals is many times slower; flushing them moves results by less than
// 1e-38, far below their rounding.

#include <xmmintrin.h>

namespace olvenna {

class DenormalGuard {
 public:
  // Writing the register stalls the pipeline (about 50 ns a pair, measured
  // with one-frame calls); a caller's guard has set the mode already.
  DenormalGuard() : mSaved(_mm_getcsr()) {
    if ((mSaved & kFlush) != kFlush) _mm_setcsr(mSaved | kFlush);
  }
  ~DenormalGuard() {
    if ((mSaved & kFlush) != kFlush) _mm_setcsr(mSaved);
  }
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  static constexpr unsigned kFlush = kFlushToZero | kDenormalsAreZero;
  unsigned mSaved;
};

}  // namespace olvenna
