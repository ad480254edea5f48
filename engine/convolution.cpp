#include "engine/convolution.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ring_buffer.h"
#include "engine/split_spectra.h"

namespace olvenna {

// ---------------------------------------------------------------- uniform

template <typename T>
void ConvolutionPartitionedUniform<T>::Init(const ResponseSpectra::Stage& stage) {
  mStage = &stage;
  mPlan.Init(stage.fftLength);
  mAccumulator.assign(size_t(stage.groups) * kSplitGroupFloats, 0.0f);
  mInputSpectra.assign(stage.GroupStride() * size_t(stage.groups), 0.0f);
  mSlotZero.assign(size_t(stage.partitions), 1);
  mTermInput.assign(size_t(stage.partitions), nullptr);
  mTermResponse.assign(size_t(stage.partitions), nullptr);
  mTerms = 0;
  mInputSpectraPos = 0;
}

// Silent input costs little: the spectrum of a silent block is exactly zero,
// so its transform and its products are skipped without changing a bit of
// the result. A pair of engines ringing out on silence (after a new response
// was swapped in) thus gets cheaper with every block. Partitions where the
// response itself is silent are skipped the same way.
template <typename T>
void ConvolutionPartitionedUniform<T>::PushBlock(const T* ring, int32_t ringLength, int32_t start) {
  const ResponseSpectra::Stage& s = *mStage;
  const int32_t g = s.blockSize;
  const int32_t n = s.fftLength;
  const int32_t P = s.partitions;
  mInputSpectraPos = RingWrap(mInputSpectraPos + 1, P);
  float* time = mPlan.TimeBuffer();
  RingRead(ring, ringLength, RingWrap(int64_t{start} + g - n, ringLength), time, n);
  const bool silent = std::all_of(time, time + n, [](float v) { return v == 0.0f; });
  uint8_t& zero = mSlotZero[size_t(mInputSpectraPos)];
  if (!silent) {
    mPlan.Forward();
    ToSplit(mPlan.FreqBuffer(), n / 2, InputSpectrum(mInputSpectraPos), s.GroupStride());
  } else if (!zero) {
    ClearSplit(n / 2, InputSpectrum(mInputSpectraPos), s.GroupStride());
  }
  zero = silent;
  mTerms = 0;
  for (int32_t j = 0; j < P; ++j) {
    const int32_t slot = RingWrap(mInputSpectraPos - j, P);
    if (mSlotZero[size_t(slot)] || s.silent[size_t(j)]) continue;
    mTermInput[size_t(mTerms)] = InputSpectrum(slot);
    mTermResponse[size_t(mTerms)] = s.Partition(j);
    ++mTerms;
  }
  std::memset(mAccumulator.data(), 0, sizeof(float) * mAccumulator.size());
}

template <typename T>
void ConvolutionPartitionedUniform<T>::AccumulateGroups(int32_t first, int32_t count) {
  if (mTerms == 0) return;
  MultiplyAccumulateSplit(mAccumulator.data(), mTermInput.data(), mTermResponse.data(), mTerms, mStage->GroupStride(),
                          first, count);
  if (first == 0 && count > 0)
    FixPackedFirstBin(mAccumulator.data(), mTermInput.data(), mTermResponse.data(), mTerms);
}

template <typename T>
void ConvolutionPartitionedUniform<T>::AccumulateGroupsPair(ConvolutionPartitionedUniform& left,
                                                            ConvolutionPartitionedUniform& right, int32_t first,
                                                            int32_t count) {
  const bool same = left.mTerms == right.mTerms &&
                    std::equal(left.mTermResponse.begin(), left.mTermResponse.begin() + left.mTerms,
                               right.mTermResponse.begin());
  if (!same || left.mTerms == 0) {
    left.AccumulateGroups(first, count);
    right.AccumulateGroups(first, count);
    return;
  }
  MultiplyAccumulateSplitPair(left.mAccumulator.data(), right.mAccumulator.data(), left.mTermInput.data(),
                              right.mTermInput.data(), left.mTermResponse.data(), left.mTerms,
                              left.mStage->GroupStride(), first, count);
  if (first == 0) {
    FixPackedFirstBin(left.mAccumulator.data(), left.mTermInput.data(), left.mTermResponse.data(), left.mTerms);
    FixPackedFirstBin(right.mAccumulator.data(), right.mTermInput.data(), right.mTermResponse.data(), right.mTerms);
  }
}

template <typename T>
void ConvolutionPartitionedUniform<T>::FinishBlock(T* ring, int32_t ringLength, int32_t pos) {
  if (mTerms == 0) return;  // silence
  const int32_t g = mStage->blockSize;
  FromSplit(mAccumulator.data(), mStage->fftLength / 2, mPlan.FreqBuffer());
  mPlan.InverseUnscaled();
  // The first N − g samples wrapped around the circle; the last g are the
  // linear convolution's.
  RingAdd(ring, ringLength, pos, mPlan.TimeBuffer() + (mStage->fftLength - g), g);
}

template <typename T>
void ConvolutionPartitionedUniform<T>::Reset() {
  std::fill(mAccumulator.begin(), mAccumulator.end(), 0.0f);
  std::fill(mInputSpectra.begin(), mInputSpectra.end(), 0.0f);
  std::fill(mSlotZero.begin(), mSlotZero.end(), uint8_t(1));
  mTerms = 0;
  std::memset(mPlan.TimeBuffer(), 0, sizeof(float) * size_t(mStage->fftLength));
}

// ---------------------------------------------------------------- stage

template <typename T>
void ConvolutionStage<T>::Init(const ResponseSpectra::Stage& stage, int32_t hostBlockSize) {
  mConv = std::make_unique<ConvolutionPartitionedUniform<T>>();
  mConv->Init(stage);
  mBlockSize = stage.blockSize;
  mPosition = stage.position;
  // The input block starts d samples before the newest host block and its
  // result is due o samples after the current output block, d + o = f. The
  // block is complete when d ≥ g − B, and finished in time, M − 1 calls
  // later, when o ≥ g − B; a plan places every stage at f ≥ 2g − 2B, so
  // halving f satisfies both.
  mOffset = stage.position / 2;
  mDelay = stage.position - mOffset;
  mGroups = stage.groups;
  mPartitions = stage.partitions;
  mHostBlocksPerBlock = int32_t(std::ceil(float(stage.blockSize) / float(hostBlockSize)));
  mChunk = int32_t(std::floor(float(mGroups) / float(mHostBlocksPerBlock)));
  // A stage of M host blocks starts its blocks in calls M/2, M/2 + M, … and
  // finishes them in calls M/2 − 1 + kM. Those sets are disjoint for the
  // different M (powers of two), so the forward and inverse transforms of
  // the large stages never fall into the same call. Exactness is unaffected:
  // a block started in call c gathers the input that begins mDelay before it
  // and is due mOffset after it; the input before the first start is the
  // silence before the stream began (the first block reaches back that far,
  // as mDelay ≥ (M − 1)·B).
  const int32_t first = mHostBlocksPerBlock / 2;
  mPhase = (mHostBlocksPerBlock - first) % mHostBlocksPerBlock;
}

template <typename T>
void ConvolutionStage<T>::Reset() {
  mConv->Reset();
}

template <typename T>
StageLayout ConvolutionStage<T>::Layout() const {
  return {mBlockSize,
          mOffset,
          mPartitions * mBlockSize,
          mPartitions,
          mConv->FftLength(),
          mConv->Bins(),
          mHostBlocksPerBlock,
          mPosition,
          mDelay};
}

// ---------------------------------------------------------------- engine

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Init(int32_t blockSize, const AlignedVector<T>& ir, int32_t maxFftPow,
                                               const CallBudget& budget) {
  Init(blockSize, ir.data(), int32_t(ir.size()), maxFftPow, budget);
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Init(int32_t blockSize, const T* ir, int32_t irLength, int32_t maxFftPow,
                                               const CallBudget& budget) {
  Init(ResponseSpectra::Make(ir, irLength, CheapestPlan(blockSize, irLength, maxFftPow, budget)));
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Init(std::shared_ptr<const ResponseSpectra> spectra) {
  mSpectra = std::move(spectra);
  const ResponseSpectra& r = *mSpectra;
  const int32_t B = r.BlockSize();
  mBlockSize = B;
  mIrLength = r.IrLength();
  int32_t delay = 0, offset = 0;
  mRingOutLength = 0;
  for (int32_t i = 0; i < r.StageCount(); ++i) {
    const ResponseSpectra::Stage& s = r.StageAt(i);
    mStages.push_back(std::make_unique<ConvolutionStage<T>>());
    mStages.back()->Init(s, B);
    // A block reads the N samples that end with it.
    delay = std::max(delay, mStages.back()->mDelay + s.fftLength - s.blockSize);
    offset = std::max(offset, mStages.back()->mOffset);
    mRingOutLength = std::max(mRingOutLength, int64_t(s.position) + int64_t(s.partitions + 1) * s.blockSize);
  }
  mStageCount = int32_t(mStages.size());
  // The input ring holds what the stages still read (back to d + N − g
  // before the newest block), the output ring what they have added ahead of
  // the output (up to o + B); both whole blocks, so that a host block never
  // straddles a ring's end.
  mInputRingLength = (delay + 2 * B - 1) / B * B;
  mInputPos = 0;
  mInputRing.assign(size_t(mInputRingLength), T(0));
  mOutputRingLength = (offset + 2 * B - 1) / B * B;
  mOutputPos = 0;
  mOutputRing.assign(size_t(mOutputRingLength), T(0));
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::StartCall(const T* in) {
  std::memcpy(mInputRing.data() + mInputPos, in, sizeof(T) * size_t(mBlockSize));
  for (const auto& s : mStages) {
    if (s->mPhase != 0) continue;
    const int32_t start = RingWrap(int64_t{mInputPos} - s->mDelay, mInputRingLength);
    s->mConv->PushBlock(mInputRing.data(), mInputRingLength, start);
    s->mStartOutputPos = mOutputPos;
    s->mWritePos = RingWrap(int64_t{s->mOffset} + mOutputPos, mOutputRingLength);
  }
}

template <typename T>
int32_t ConvolutionPartitionedNonuniform<T>::ChunkStart(const ConvolutionStage<T>& s) {
  return s.mPhase * s.mChunk;
}

template <typename T>
int32_t ConvolutionPartitionedNonuniform<T>::ChunkCount(const ConvolutionStage<T>& s) {
  const int32_t M = s.mHostBlocksPerBlock;
  const int32_t lo = ChunkStart(s);
  const int32_t hi = s.mPhase == M - 1 ? s.mGroups : (s.mPhase + 1) * s.mChunk;
  return std::min(s.mGroups, hi) - lo;
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Accumulate(ConvolutionStage<T>& s) {
  const int32_t count = ChunkCount(s);
  if (count > 0) s.mConv->AccumulateGroups(ChunkStart(s), count);
  s.mPhase += 1;
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::EndCall(T* out, bool finishFirst) {
  const int32_t B = mBlockSize;
  for (size_t i = finishFirst ? 0 : 1; i < mStages.size(); ++i) {
    ConvolutionStage<T>& s = *mStages[i];
    if (s.mPhase != s.mHostBlocksPerBlock) continue;
    s.mPhase = 0;
    s.mConv->FinishBlock(mOutputRing.data(), mOutputRingLength, s.mWritePos);
  }
  // An unfinished first stage (one host block each, phase always reaching 1).
  if (!finishFirst) mStages.front()->mPhase = 0;
  mInputPos = RingWrap(mInputPos + B, mInputRingLength);
  T* ready = mOutputRing.data() + mOutputPos;
  std::memcpy(out, ready, sizeof(T) * size_t(B));
  std::memset(ready, 0, sizeof(T) * size_t(B));
  mOutputPos = RingWrap(mOutputPos + B, mOutputRingLength);
  ++mCalls;
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::Process(const T* in, T* out) {
  StartCall(in);
  for (const auto& s : mStages) Accumulate(*s);
  EndCall(out);
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::ProcessHoldingFirst(const T* in, T* out) {
  StartCall(in);
  for (const auto& s : mStages) Accumulate(*s);
  EndCall(out, false);
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::ProcessPair(ConvolutionPartitionedNonuniform& left,
                                                      ConvolutionPartitionedNonuniform& right, const T* inLeft,
                                                      const T* inRight, T* outLeft, T* outRight) {
  RunPair(left, right, inLeft, inRight, outLeft, outRight, true);
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::ProcessPairHoldingFirst(ConvolutionPartitionedNonuniform& left,
                                                                  ConvolutionPartitionedNonuniform& right,
                                                                  const T* inLeft, const T* inRight, T* outLeft,
                                                                  T* outRight) {
  RunPair(left, right, inLeft, inRight, outLeft, outRight, false);
}

template <typename T>
void ConvolutionPartitionedNonuniform<T>::RunPair(ConvolutionPartitionedNonuniform& left,
                                                  ConvolutionPartitionedNonuniform& right, const T* inLeft,
                                                  const T* inRight, T* outLeft, T* outRight, bool finishFirst) {
  // In step: the same stages at the same phases.
  if (left.mSpectra != right.mSpectra || left.mCalls != right.mCalls) {
    if (finishFirst) {
      left.Process(inLeft, outLeft);
      right.Process(inRight, outRight);
    } else {
      left.ProcessHoldingFirst(inLeft, outLeft);
      right.ProcessHoldingFirst(inRight, outRight);
    }
    return;
  }
  left.StartCall(inLeft);
  right.StartCall(inRight);
  for (size_t i = 0; i < left.mStages.size(); ++i) {
    ConvolutionStage<T>& l = *left.mStages[i];
    ConvolutionStage<T>& r = *right.mStages[i];
    const int32_t count = ChunkCount(l);
    if (count > 0) ConvolutionPartitionedUniform<T>::AccumulateGroupsPair(*l.mConv, *r.mConv, ChunkStart(l), count);
    l.mPhase += 1;
    r.mPhase += 1;
  }
  left.EndCall(outLeft, finishFirst);
  right.EndCall(outRight, finishFirst);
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
  mSpectra.reset();
  mStageCount = 0;
  mCalls = 0;
}

template class ConvolutionPartitionedUniform<float>;
template class ConvolutionStage<float>;
template class ConvolutionPartitionedNonuniform<float>;

}  // namespace olvenna
