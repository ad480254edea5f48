#include "engine/fft_plan.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>

namespace olvenna {
namespace {

// FFTW's planner and plan destruction share global state. Our own lock
// serialises our plug-in instances; FFTW's thread-safe planner mode also
// covers other code in the host process that plans through the same shared
// library at the same moment.
std::mutex& PlannerMutex() {
  static std::mutex m;
  static std::once_flag once;
  std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
  return m;
}

// FFTW_ESTIMATE, chosen by measurement on the target machine: FFTW_MEASURE
// costs 6 ms (32 points) to 0.7 s (16384 points) per length on first use in a
// process, which would add seconds to the first impulse response of an
// engine with six stage lengths, for transforms only 5-30 % faster. Measured
// plans may also pick different algorithms from run to run, so the same
// parameters could give impulse responses that differ in the last bits;
// estimated plans are deterministic.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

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
        mForward = fftwf_plan_dft_r2c_1d(n, mTimeBuffer, freq, kPlannerFlags);
    mBackward = fftwf_plan_dft_c2r_1d(n, freq, mTimeBuffer, kPlannerFlags);
  }
  if (!mForward || !mBackward) {
    Release();
    throw std::bad_alloc();
  }
  // Start from zeros whatever the planner left in the buffers.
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

int NextEvenSmoothLength(int n) { return 2 * NextSmoothLength((n + 1) / 2); }

int NextSmoothLength(int n) {
  for (int m = n;; ++m) {
    int r = m;
    for (int p : {2, 3, 5, 7})
      while (r % p == 0) r /= p;
    if (r == 1) return m;
  }
}

}  // namespace olvenna
