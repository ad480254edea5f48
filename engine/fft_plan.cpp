/*
 * Keeps the parts of a transform plan that do not depend on the library: its buffers, the 1/N
 * scaling and the search for well-factored lengths. Each Init drops the old plan, gives the
 * buffers to MakeBackend and sets the data pointers only once that has succeeded.
 */
#include "engine/fft_plan.h"

#include <algorithm>
#include <initializer_list>

namespace olvenna {

FFTPlan::FFTPlan() = default;
FFTPlan::~FFTPlan() { Release(); }

void FFTPlan::Init(int n) {
  Release();
  mLength = n;
  mBins = n / 2 + 1;
  AlignedVector<float> time(static_cast<size_t>(n), 0.0f);
  Spectrum freq(static_cast<size_t>(mBins));
  mBackend = MakeBackend(n, time.data(), freq.data());
  // Swapping hands over the storage itself, so the addresses the back end was given stay valid.
  mTime.swap(time);
  mFreq.swap(freq);
  mTimeData = mTime.data();
  mFreqData = mFreq.data();
}

void FFTPlan::Init(int n, float* time, Complex* freq) {
  Release();
  mLength = n;
  mBins = n / 2 + 1;
  mBackend = MakeBackend(n, time, freq);
  mTimeData = time;
  mFreqData = freq;
}

void FFTPlan::InitForward(int n, float* time, Complex* freq) {
  Release();
  mLength = n;
  mBins = n / 2 + 1;
  mBackend = MakeBackend(n, time, freq, true);
  mTimeData = time;
  mFreqData = freq;
}

void FFTPlan::AddInverse() { AddBackendInverse(*mBackend, mLength, mTimeData, mFreqData); }

void FFTPlan::Release() {
  // The back end goes first, since it refers to the buffers freed below.
  mBackend.reset();
  AlignedVector<float>().swap(mTime);
  Spectrum().swap(mFreq);
  mTimeData = nullptr;
  mFreqData = nullptr;
}

void FFTPlan::ReleaseForward() {
  if (mBackend) ReleaseBackendForward(*mBackend);
}

void FFTPlan::Inverse() {
  InverseUnscaled();
  const float scale = 1.0f / static_cast<float>(mLength);
  for (float* v = mTimeData; v != mTimeData + mLength; ++v) *v *= scale;
}

namespace {

int NextLengthOfFactors(int n, std::initializer_list<int> primes) {
  // With 2, 3, 5 and 7, n = 11 leaves r = 11, then 12 divides down to 1 and is returned.
  for (int m = std::max(n, 1);; ++m) {
    int r = m;
    for (int p : primes)
      while (r % p == 0) r /= p;
    if (r == 1) return m;
  }
}

}  // namespace

int NextSmoothLength(int n) { return NextLengthOfFactors(n, {2, 3, 5, 7}); }
// Doubling adds only a factor 2: n = 21 gives 11, then 12, then 24.
int NextEvenSmoothLength(int n) { return 2 * NextSmoothLength((n + 1) / 2); }
int NextFiveSmoothLength(int n) { return NextLengthOfFactors(n, {2, 3, 5}); }

}  // namespace olvenna
