#pragma once
// Flushes denormal floats to zero for the lifetime of the guard (FTZ and DAZ
// in the SSE control register) and restores the caller's mode afterwards.
// Real-time safe: two register accesses, no system call.

#include <xmmintrin.h>

namespace olvenna {

class DenormalGuard {
 public:
  DenormalGuard() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero); }
  ~DenormalGuard() { _mm_setcsr(mSaved); }
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned mSaved;
};

}  // namespace olvenna
