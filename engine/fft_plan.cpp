#include "engine/fft_plan.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>

namespace olvenna {
namespace {

// FFTW's planner and plan destruction share global state: one lock for the
// whole process, so several instances can build engines at the same time.
std::mutex& PlannerMutex() {
  static std::mutex m;
  return m;
}

// Measured on the target machine: FFTW_MEASURE costs up to a few ms per small
// length once per process (its wisdom then makes every further plan of that
// length free) and gives transforms 1.2-2x faster than FFTW_ESTIMATE for the
// block sizes the engine runs on the audio thread. Above 16384 points the
// measurement costs far more than it wins for plans built once per IR, so
// those are estimated.
unsigned PlannerFlags(int n) {
  return n <= 16384 ? FFTW_MEASURE : FFTW_ESTIMATE;
}

}  // namespace

void FFTPlan::Init(int n) {
  Release();
  mLength = n;
  mBins = n / 2 + 1;
  mTimeBuffer = fftwf_alloc_real(static_cast<size_t>(n));
  mFreqBuffer = reinterpret_cast<Complex*>(fftwf_alloc_complex(static_cast<size_t>(mBins)));
  if (!mTimeBuffer || !mFreqBuffer) {
    Release();
    throw std::bad_alloc();
  }
  auto* freq = reinterpret_cast<fftwf_complex*>(mFreqBuffer);
  {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    const unsigned flags = PlannerFlags(n);
    mForward = fftwf_plan_dft_r2c_1d(n, mTimeBuffer, freq, flags);
    mBackward = fftwf_plan_dft_c2r_1d(n, freq, mTimeBuffer, flags);
  }
  if (!mForward || !mBackward) {
    Release();
    throw std::bad_alloc();
  }
  // Planning with FFTW_MEASURE scribbles over the buffers.
  std::memset(mTimeBuffer, 0, sizeof(float) * static_cast<size_t>(n));
  std::memset(static_cast<void*>(mFreqBuffer), 0, sizeof(Complex) * static_cast<size_t>(mBins));
}

void FFTPlan::Release() {
  if (mForward || mBackward) {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    if (mForward) fftwf_destroy_plan(static_cast<fftwf_plan>(mForward));
    if (mBackward) fftwf_destroy_plan(static_cast<fftwf_plan>(mBackward));
  }
  mForward = mBackward = nullptr;
  fftwf_free(mTimeBuffer);
  fftwf_free(mFreqBuffer);
  mTimeBuffer = nullptr;
  mFreqBuffer = nullptr;
}

void FFTPlan::Forward() { fftwf_execute(static_cast<fftwf_plan>(mForward)); }

void FFTPlan::InverseUnscaled() {
  // c2r overwrites its input; the caller copies a fresh spectrum in each time.
  fftwf_execute(static_cast<fftwf_plan>(mBackward));
}

void FFTPlan::Inverse() {
  InverseUnscaled();
  const float scale = 1.0f / static_cast<float>(mLength);
  for (int i = 0; i < mLength; ++i) mTimeBuffer[i] *= scale;
}

int NextSmoothLength(int n) {
  for (int m = n;; ++m) {
    int r = m;
    for (int p : {2, 3, 5, 7})
      while (r % p == 0) r /= p;
    if (r == 1) return m;
  }
}

}  // namespace olvenna
