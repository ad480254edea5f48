// FFTPlan on FFTW (single precision), on every platform.

#include <fftw3.h>

#include <mutex>
#include <new>

#include "engine/fft_plan.h"

namespace olvenna {
namespace {

// FFTW's planner and plan destruction share global state. FFTW is linked
// into each of our binaries with its symbols kept inside (cmake/fft_fftw.cmake),
// so this file is the only caller of its planner, and this lock serialises
// every plan made or destroyed in the module, whatever other code in the
// host process plans with a shared FFTW of its own.
std::mutex& PlannerMutex() {
  static std::mutex m;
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

struct FFTPlan::Backend {
  fftwf_plan forward = nullptr;   // r2c
  fftwf_plan backward = nullptr;  // c2r
  ~Backend() {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    if (forward) fftwf_destroy_plan(forward);
    if (backward) fftwf_destroy_plan(backward);
  }
};

// FFTW runs every 7-smooth length well.
int FFTPlan::FastLength(int n) { return NextSmoothLength(n); }

// FFTW executes an odd-length real transform through a solver that allocates
// scratch memory on every execution; even 7-smooth lengths allocate nothing.
int FFTPlan::RealtimeLength(int n) { return NextEvenSmoothLength(n); }

void FFTPlan::BackendDeleter::operator()(Backend* backend) const { delete backend; }

FFTPlan::BackendPtr FFTPlan::MakeBackend(int n, float* time, Complex* freq, bool forwardOnly) {
  // FFTW_ESTIMATE plans without touching the arrays.
  BackendPtr backend(new Backend);
  {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    backend->forward = fftwf_plan_dft_r2c_1d(n, time, reinterpret_cast<fftwf_complex*>(freq), kPlannerFlags);
  }
  if (!backend->forward) throw std::bad_alloc();
  if (!forwardOnly) AddBackendInverse(*backend, n, time, freq);
  return backend;
}

void FFTPlan::AddBackendInverse(Backend& backend, int n, float* time, Complex* freq) {
  {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    backend.backward = fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(freq), time, kPlannerFlags);
  }
  if (!backend.backward) throw std::bad_alloc();
}

void FFTPlan::ReleaseBackendForward(Backend& backend) {
  std::lock_guard<std::mutex> lock(PlannerMutex());
  if (backend.forward) fftwf_destroy_plan(backend.forward);
  backend.forward = nullptr;
}

void FFTPlan::Forward() { fftwf_execute(mBackend->forward); }

// c2r overwrites its input; callers copy a fresh spectrum in each time.
void FFTPlan::InverseUnscaled() { fftwf_execute(mBackend->backward); }

}  // namespace olvenna
