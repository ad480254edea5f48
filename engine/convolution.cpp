#include "engine/convolution.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/complex_kernels.h"
#include "engine/ring_buffer.h"

namespace olvenna {

// ---------------------------------------------------------------- uniform

template <typename T>
void ConvolutionPartitionedUniform<T>::Init(int32_t blockSize, const T* segment, int32_t segmentLength) {
  mBlockSize = blockSize;
  mSegmentLength = segmentLength;
  mFftLength = FFTPlan::RealtimeLength(2 * blockSize - 1);
  mBins = mFftLength / 2 + 1;
  mPartitions = (segmentLength + blockSize - 1) / blockSize;
  mRingLength = (mFftLength + blockSize - 1) / blockSize * blockSize;
  mStride = (mBins + 3) & ~3;
  mPlan.Init(mFftLength);

  mAccumulator.assign(size_t(mStride), Complex());
  mAccumulatorZero = true;
  mInputSpectra.assign(size_t(mStride) * size_t(mPartitions), Complex());
  mSlotZero.assign(size_t(mPartitions), 1);
  mPartitionSpectra.assign(size_t(mStride) * size_t(mPartitions), Complex());
  // The 1/N of the inverse transform is folded into the partition spectra,
  // which saves a pass over every finished block.
  const float scale = 1.0f / float(mFftLength);
  float* time = mPlan.TimeBuffer();
  for (int32_t i = 0; i < mPartitions; ++i) {
    const int32_t n = std::min(blockSize, segmentLength - i * blockSize);
    std::memset(time, 0, sizeof(float) * size_t(mFftLength));
    std::memcpy(time, segment + size_t(i) * size_t(blockSize), sizeof(float) * size_t(n));
    mPlan.Forward();
    Complex* dst = mPartitionSpectra.data() + size_t(i) * size_t(mStride);
    const Complex* freq = mPlan.FreqBuffer();
    for (int32_t k = 0; k < mBins; ++k) dst[k] = freq[k] * scale;
  }
  mInputSpectraPos = 0;
  mRingPos = 0;
  mRing.assign(size_t(mRingLength), T(0));
}

// Silent input costs little: the spectrum of a silent block is exactly zero,
// so its transform and its products are skipped without changing a bit of
// the result. A pair of engines ringing out on silence (after a new response
// was swapped in) thus gets cheaper with every block.
template <typename T>
void ConvolutionPartitionedUniform<T>::PushBlock(const T* ring, int32_t ringLength, int32_t start) {
  mInputSpectraPos = RingWrap(mInputSpectraPos + 1, mPartitions);
  float* time = mPlan.TimeBuffer();
  RingRead(ring, ringLength, start, time, mBlockSize);
  const bool silent = std::all_of(time, time + mBlockSize, [](float v) { return v == 0.0f; });
  uint8_t& zero = mSlotZero[size_t(mInputSpectraPos)];
  if (!silent) {
    std::memset(time + mBlockSize, 0, sizeof(float) * size_t(mFftLength - mBlockSize));
    mPlan.Forward();
    std::memcpy(static_cast<void*>(InputSpectrum(mInputSpectraPos)), mPlan.FreqBuffer(),
                sizeof(Complex) * size_t(mBins));
  } else if (!zero) {
    std::memset(static_cast<void*>(InputSpectrum(mInputSpectraPos)), 0, sizeof(Complex) * size_t(mBins));
  }
  zero = silent;
  std::memset(static_cast<void*>(mAccumulator.data()), 0, sizeof(Complex) * size_t(mBins));
  mAccumulatorZero = true;
}

template <typename T>
void ConvolutionPartitionedUniform<T>::AccumulateBins(int32_t lo, int32_t count) {
  Complex* acc = mAccumulator.data() + lo;
  for (int32_t j = 0; j < mPartitions; ++j) {
    const int32_t slot = RingWrap(mInputSpectraPos - j, mPartitions);
    if (mSlotZero[size_t(slot)]) continue;
    MultiplyAccumulateSpectra(acc, InputSpectrum(slot) + lo, PartitionSpectrum(j) + lo, count);
    mAccumulatorZero = false;
  }
}

template <typename T>
void ConvolutionPartitionedUniform<T>::FinishBlock(T* ring, int32_t ringLength, int32_t pos) {
  if (!mAccumulatorZero) {
    std::memcpy(static_cast<void*>(mPlan.FreqBuffer()), mAccumulator.data(), sizeof(Complex) * size_t(mBins));
    mPlan.InverseUnscaled();
    RingAdd(mRing.data(), mRingLength, mRingPos, mPlan.TimeBuffer(), mFftLength);
  }
  T* done = mRing.data() + mRingPos;
  RingAdd(ring, ringLength, pos, done, mBlockSize);
  std::memset(done, 0, sizeof(T) * size_t(mBlockSize));
  mRingPos = RingWrap(mRingPos + mBlockSize, mRingLength);
}

template <typename T>
void ConvolutionPartitionedUniform<T>::Reset() {
  std::fill(mRing.begin(), mRing.end(), T(0));
  std::fill(mAccumulator.begin(), mAccumulator.end(), Complex());
  std::fill(mInputSpectra.begin(), mInputSpectra.end(), Complex());
  std::fill(mSlotZero.begin(), mSlotZero.end(), uint8_t(1));
  mAccumulatorZero = true;
  std::memset(mPlan.TimeBuffer(), 0, sizeof(float) * size_t(mFftLength));
}

// ---------------------------------------------------------------- stage

template <typename T>
void ConvolutionStage<T>::Init(int32_t blockSize, const T* segment, int32_t segmentLength, int32_t offset,
                               int32_t hostBlockSize) {
  mConv = std::make_unique<ConvolutionPartitionedUniform<T>>();
  mConv->Init(blockSize, segment, segmentLength);
  mBlockSize = blockSize;
  mOffset = offset;
  mBins = mConv->Bins();
  mPartitions = mConv->Partitions();
  mHostBlocksPerBlock = int32_t(std::ceil(float(blockSize) / float(hostBlockSize)));
  mChunk = int32_t(std::floor(float(mBins) / float(mHostBlocksPerBlock)));
  // A stage of M host blocks starts its blocks in calls M/2, M/2 + M, … and
  // finishes them in calls M/2 − 1 + kM. Those sets are disjoint for the
  // different M (powers of two), so the forward and inverse transforms of
  // the large stages never fall into the same call. Exactness is unaffected:
  // a block started in call c gathers the input that begins mOffset before
  // it and is due mOffset after it, and mOffset ≥ g − B; the input before
  // the first start is the silence before the stream began.
  const int32_t first = mHostBlocksPerBlock / 2;
  mPhase = (mHostBlocksPerBlock - first) % mHostBlocksPerBlock;
}

template <typename T>
void ConvolutionStage<T>::Reset() {
  mConv->Reset();
}

template <typename T>
StageLayout ConvolutionStage<T>::Layout() const {
  return {mBlockSize, mOffset, mConv->SegmentLength(), mPartitions, mConv->FftLength(), mBins,
          mHostBlocksPerBlock};
}

// ---------------------------------------------------------------- engine

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Init(int32_t blockSize, const AlignedVector<T>& ir, int32_t maxFftPow) {
  Init(blockSize, ir.data(), int32_t(ir.size()), maxFftPow);
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::AddStage(const T* ir, int32_t irLength, int32_t from,
                                                   int32_t blockSize, int32_t segmentLength) {
  AlignedVector<T> segment(size_t(segmentLength), T(0));
  const int32_t n = std::min(segmentLength, irLength - from);
  std::copy(ir + from, ir + from + n, segment.begin());
  mStages.push_back(std::make_unique<ConvolutionStage<T>>());
  mStages.back()->Init(blockSize, segment.data(), segmentLength, from / 2, mBlockSize);
}

namespace {

// Calls visit(from, blockSize, segmentLength) for each stage of a response of
// L samples cut for host blocks of B with a cap on stage blocks (−1: none).
// Stages sit at 0, 2B, 4B, 8B, …; each covers two blocks of its own size
// except the capped one, which runs to the end of the response.
template <typename Visit>
void ForEachStage(int64_t B, int64_t L, int64_t cap, Visit&& visit) {
  int64_t f = 0;
  while (f < L) {
    int64_t g = B;
    if (f > 0) {
      // Near the end of the response the block is halved until it fits, but
      // never below B.
      int64_t l = f / 2;
      while (L < f + l) l /= 2;
      g = l < B ? B : l;
    }
    if (cap != -1 && g >= cap) {
      visit(f, cap, (L - f + cap - 1) / cap * cap);
      return;
    }
    visit(f, g, 2 * g);
    if (f == 0) f = B;
    f *= 2;
  }
}

int64_t MostPartitions(int64_t B, int64_t L, int64_t cap) {
  int64_t most = 0;
  ForEachStage(B, L, cap, [&](int64_t, int64_t g, int64_t n) { most = std::max(most, n / g); });
  return most;
}

}  // namespace

template <typename T>
int64_t ConvolutionPartitionedNonuniform<T>::EffectiveCap(int32_t blockSize, int32_t irLength, int32_t maxFftPow) {
  if (maxFftPow < 0) return -1;
  const int64_t B = blockSize;
  // A cap beyond the response acts as no cap.
  int64_t cap = std::min<int64_t>(B << std::min(maxFftPow, 30), int64_t(1) << 40);
  const int64_t ceiling = B << kLargestCapPow;
  while (cap < ceiling && MostPartitions(B, irLength, cap) > kMaxPartitions) cap *= 2;
  return cap;
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Init(int32_t blockSize, const T* ir, int32_t irLength,
                                               int32_t maxFftPow) {
  const int32_t B = blockSize;
  const int32_t L = irLength;
  mBlockSize = B;
  mIrLength = L;
  mInputRingLength = (L + B - 1) / B * B;
  mInputPos = 0;
  mInputRing.assign(size_t(mInputRingLength), T(0));

  int32_t largest = B;
  ForEachStage(B, L, EffectiveCap(B, L, maxFftPow), [&](int64_t from, int64_t g, int64_t n) {
    AddStage(ir, L, int32_t(from), int32_t(g), int32_t(n));
    largest = std::max(largest, int32_t(g));
  });
  mStageCount = int32_t(mStages.size());
  mOutputRingLength = B + 2 * largest;
  mOutputPos = 0;
  mOutputRing.assign(size_t(mOutputRingLength), T(0));
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Process(const T* in, T* out) {
  const int32_t B = mBlockSize;
  std::memcpy(mInputRing.data() + mInputPos, in, sizeof(T) * size_t(B));

  for (const auto& s : mStages) {
    if (s->mPhase != 0) continue;
    const int32_t start = RingWrap(int64_t{mInputPos} - s->mOffset, mInputRingLength);
    s->mConv->PushBlock(mInputRing.data(), mInputRingLength, start);
    s->mStartOutputPos = mOutputPos;
    s->mWritePos = RingWrap(int64_t{s->mOffset} + mOutputPos, mOutputRingLength);
  }

  for (const auto& s : mStages) {
    const int32_t M = s->mHostBlocksPerBlock;
    const int32_t lo = s->mPhase * s->mChunk;
    const int32_t hi = s->mPhase == M - 1 ? s->mBins : (s->mPhase + 1) * s->mChunk;
    const int32_t count = std::min(s->mBins, hi) - lo;
    if (count > 0) s->mConv->AccumulateBins(lo, count);
    s->mPhase += 1;
  }

  for (const auto& s : mStages) {
    if (s->mPhase != s->mHostBlocksPerBlock) continue;
    s->mPhase = 0;
    s->mConv->FinishBlock(mOutputRing.data(), mOutputRingLength, s->mWritePos);
  }

  mInputPos = RingWrap(mInputPos + B, mInputRingLength);
  T* ready = mOutputRing.data() + mOutputPos;
  std::memcpy(out, ready, sizeof(T) * size_t(B));
  std::memset(ready, 0, sizeof(T) * size_t(B));
  mOutputPos = RingWrap(mOutputPos + B, mOutputRingLength);
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Reset() {
  for (const auto& s : mStages) s->Reset();
  std::fill(mInputRing.begin(), mInputRing.end(), T(0));
  std::fill(mOutputRing.begin(), mOutputRing.end(), T(0));
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Dispose() {
  std::vector<std::unique_ptr<ConvolutionStage<T>>>().swap(mStages);
  AlignedVector<T>().swap(mOutputRing);
  AlignedVector<T>().swap(mInputRing);
  mStageCount = 0;
}

template class ConvolutionPartitionedUniform<float>;
template class ConvolutionStage<float>;
template class ConvolutionPartitionedNonuniform<float>;

}  // namespace olvenna
