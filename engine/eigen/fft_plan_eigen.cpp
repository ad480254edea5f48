// FFTPlan on Eigen's FFT module (its KISS FFT back end, header-only), the
// Windows back end: FFTW has no Windows build among our dependencies.
//
// KISS runs radices 2, 3, 4 and 5 with butterflies of their own and any
// other factor through a generic O(p²) one (a 1050-point transform took 12×
// FFTW's time here, against 3-5× for 5-smooth lengths). Its real transforms
// are half-length complex ones only for lengths divisible by 4; the others
// run at full length. So the fast lengths are 5-smooth multiples of 4 (and
// 1 and 2, trivial at full length).
//
// Allocation: the library keeps its twiddles and scratch in containers that
// it sizes on the first execution of each length. MakeBackend executes both
// directions once, on buffers of its own (the caller's may be in use by
// another plan meanwhile), so later executions allocate nothing.

#include <unsupported/Eigen/FFT>

#include <algorithm>

#include "engine/fft_plan.h"

namespace olvenna {

struct FFTPlan::Backend {
  Eigen::FFT<float> fft;
  int length = 0;
  float* time = nullptr;
  Complex* freq = nullptr;
};

int FFTPlan::FastLength(int n) { return n <= 2 ? std::max(n, 1) : 4 * NextFiveSmoothLength((n + 3) / 4); }
// Even, as the convolution's stages need.
int FFTPlan::RealtimeLength(int n) { return n <= 2 ? 2 : FastLength(n); }

void FFTPlan::BackendDeleter::operator()(Backend* backend) const { delete backend; }

// One object runs both directions: made whole at once.
FFTPlan::BackendPtr FFTPlan::MakeBackend(int n, float* time, Complex* freq, bool) {
  BackendPtr backend(new Backend);
  backend->fft.SetFlag(Eigen::FFT<float>::HalfSpectrum);
  backend->fft.SetFlag(Eigen::FFT<float>::Unscaled);
  backend->length = n;
  backend->time = time;
  backend->freq = freq;
  if (n > 1) {
    AlignedVector<float> warmTime(static_cast<size_t>(n), 0.0f);
    Spectrum warmFreq(static_cast<size_t>(n / 2 + 1));
    backend->fft.fwd(warmFreq.data(), warmTime.data(), n);
    backend->fft.inv(warmTime.data(), warmFreq.data(), n);
  }
  return backend;
}

// The library keeps one set of tables for both directions.
void FFTPlan::AddBackendInverse(Backend&, int, float*, Complex*) {}
void FFTPlan::ReleaseBackendForward(Backend&) {}

// KISS cannot factor a length of 1; that transform is the identity.
void FFTPlan::Forward() {
  Backend& b = *mBackend;
  if (b.length == 1)
    b.freq[0] = Complex(b.time[0], 0.0f);
  else
    b.fft.fwd(b.freq, b.time, b.length);
}

void FFTPlan::InverseUnscaled() {
  Backend& b = *mBackend;
  if (b.length == 1)
    b.time[0] = b.freq[0].real();
  else
    b.fft.inv(b.time, b.freq, b.length);
}

}  // namespace olvenna
