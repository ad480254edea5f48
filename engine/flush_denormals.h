#pragma once
// Flushing denormals to zero for the lifetime of a scope. The setting belongs
// to the thread that constructs it, so every thread that does the arithmetic
// holds its own.

#include <immintrin.h>

namespace olvenna::decay {

// The decaying high frequencies fall far below the smallest normal float in
// long responses (120 dB/s over 20 s), and arithmetic on denormals is many
// times slower: the whole call (25 % of it at T = 2^20) went into them.
// Flushing them to zero moves results by less than 1e-38, far below their
// rounding.
class FlushDenormals {
 public:
  FlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040u); }  // FTZ | DAZ
  ~FlushDenormals() { _mm_setcsr(mSaved); }
  FlushDenormals(const FlushDenormals&) = delete;
  FlushDenormals& operator=(const FlushDenormals&) = delete;

 private:
  unsigned mSaved;
};

}  // namespace olvenna::decay
