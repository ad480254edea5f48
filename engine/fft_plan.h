#pragma once
// One single-precision real DFT of length N with its own aligned buffers.
//
// Layout: the forward transform writes K = N/2 + 1 complex bins (the ordinary
// real-to-complex layout, no Nyquist packing), unscaled. The inverse reads K
// bins and is scaled by 1/N, so Inverse(Forward(x)) == x.
//
// Protocol: data never lives in the plan. Callers copy N floats into
// TimeBuffer(), call Forward(), and copy K bins out of FreqBuffer(); the
// inverse the other way round.
//
// Threads: Init and Release plan through FFTW's planner and must run off the
// audio thread (they take a process-wide lock). Forward/Inverse allocate
// nothing and may run on any one thread at a time per plan.

#include <cstdint>

#include "engine/aligned_vector.h"

namespace olvenna {

class FFTPlan {
 public:
  FFTPlan() = default;
  ~FFTPlan() { Release(); }
  FFTPlan(const FFTPlan&) = delete;
  FFTPlan& operator=(const FFTPlan&) = delete;

  // Builds (or rebuilds) the plan for length n >= 1.
  void Init(int n);
  // Frees buffers and plans; harmless on an empty plan. The lengths stay.
  void Release();

  void Forward();  // TimeBuffer -> FreqBuffer, unscaled
  void Inverse();  // FreqBuffer -> TimeBuffer, scaled by 1/N
  // Inverse without the 1/N factor, for callers that fold it into their data.
  void InverseUnscaled();

  int Length() const { return mLength; }
  int Bins() const { return mBins; }
  float* TimeBuffer() { return mTimeBuffer; }
  Complex* FreqBuffer() { return mFreqBuffer; }
  const float* TimeBuffer() const { return mTimeBuffer; }
  const Complex* FreqBuffer() const { return mFreqBuffer; }

 private:
  int32_t mLength = 0;
  int32_t mBins = 0;
  void* mForward = nullptr;  // fftwf_plan, r2c
  void* mBackward = nullptr; // fftwf_plan, c2r
  float* mTimeBuffer = nullptr;
  Complex* mFreqBuffer = nullptr;
};

// Smallest m >= n (n >= 1) whose prime factors are all in {2, 3, 5, 7}.
int NextSmoothLength(int n);
// The same, but even: the length for transforms on the audio thread. FFTW
// executes an odd-length real transform through a solver that allocates
// scratch memory on every execution; even 7-smooth lengths allocate nothing.
int NextEvenSmoothLength(int n);

}  // namespace olvenna
