#pragma once
// Zero-latency convolution of one channel's stream of fixed-size blocks with a
// long impulse response.
//
// The response is cut into segments whose block sizes double along it
// (B, B, 2B, 4B, … up to B·2^maxFftPow). Each segment is run by a stage: a
// uniformly partitioned frequency-domain convolver at its own block rate. A
// stage of block g = M·B does its forward transform in the first of its M host
// blocks, 1/M of its multiply-accumulate bins in each, and its inverse
// transform in the last, so the spectral work is spread evenly over calls;
// the stages start their blocks in staggered calls so that no two large
// transforms coincide.
//
// The cap bounds the transform sizes, and with them the cost of the calls
// that hold a large stage's transforms; the tail beyond the last doubling is
// covered by one stage of as many partitions of the capped size as it needs.
// Every partition costs one multiply-accumulate per bin of its stage, so that
// stage costs about P complex multiply-accumulates per sample, and a small cap
// on a long response would make the cost per call grow with the response (a
// 20 s response at 48 kHz, B = 64 and maxFftPow 0 would need 15000 partitions,
// more than real time). So a cap whose capped stage would need more than
// kMaxPartitions partitions is doubled until it does not, but never beyond
// B·2^kLargestCapPow, the largest cap the plug-in offers, so that no response
// can push a single transform beyond what a user could choose. The output is
// the same exact convolution either way; only the transform sizes and the
// cost change, and Stage() shows the layout actually used.
//
// Threads (tags of framework/thread_contract.h beside each call): Init (and
// construction) plans FFTs and allocates, so it runs off the audio thread;
// Process and Reset are real-time safe. One thread at a time per engine:
// the audio callback's, or a tool's or test's that drives it the same way.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/aligned_vector.h"
#include "engine/fft_plan.h"

namespace olvenna {

// Uniformly partitioned overlap-add convolver of block g over one segment.
template <typename T>
class ConvolutionPartitionedUniform {
 public:
  ConvolutionPartitionedUniform() = default;
  ConvolutionPartitionedUniform(const ConvolutionPartitionedUniform&) = delete;
  ConvolutionPartitionedUniform& operator=(const ConvolutionPartitionedUniform&) = delete;

  // [main-thread or worker-thread, allocates, locks] `segment` holds
  // `segmentLength` samples (already zero-padded as needed).
  void Init(int32_t blockSize, const T* segment, int32_t segmentLength);
  // [audio-thread & processing] Transforms g samples, gathered from a ring of `ringLength` starting at
  // `start`, into the newest delay-line slot and clears the accumulator.
  void PushBlock(const T* ring, int32_t ringLength, int32_t start);
  // [audio-thread & processing] Inverse-transforms the accumulator,
  // overlap-adds it, and adds the g
  // finished samples into a ring of `ringLength` starting at `pos` (wrapping).
  void FinishBlock(T* ring, int32_t ringLength, int32_t pos);
  // [audio-thread & processing] Multiply-accumulates bins [lo, lo + count)
  // of every partition.
  void AccumulateBins(int32_t lo, int32_t count);
  // [audio-thread & processing or main-thread & !processing]
  void Reset();

  // [any-thread] Fixed by Init.
  int32_t BlockSize() const { return mBlockSize; }
  int32_t SegmentLength() const { return mSegmentLength; }
  int32_t FftLength() const { return mFftLength; }
  int32_t Bins() const { return mBins; }
  int32_t Partitions() const { return mPartitions; }

 private:
  Complex* InputSpectrum(int32_t slot) { return mInputSpectra.data() + size_t(slot) * mStride; }
  const Complex* PartitionSpectrum(int32_t i) const {
    return mPartitionSpectra.data() + size_t(i) * mStride;
  }

  int32_t mBlockSize = 0;
  int32_t mSegmentLength = 0;
  int32_t mFftLength = 0;
  int32_t mBins = 0;
  int32_t mPartitions = 0;
  int32_t mRingLength = 0;
  int32_t mStride = 0;  // bins rounded up so every spectrum starts 32-byte aligned
  FFTPlan mPlan;
  Spectrum mAccumulator;
  int32_t mInputSpectraPos = 0;
  Spectrum mInputSpectra;      // P spectra: frequency-domain delay line
  Spectrum mPartitionSpectra;  // P spectra of the segment, pre-scaled by 1/N
  AlignedVector<uint8_t> mSlotZero;  // per delay-line slot: its spectrum is all zero
  bool mAccumulatorZero = true;      // nothing was added since the last PushBlock
  int32_t mRingPos = 0;
  AlignedVector<T> mRing;  // overlap-add ring of Rs samples
};

// Where one stage sits and how it is cut; read by tests and benchmarks.
struct StageLayout {
  int32_t blockSize;          // g
  int32_t offset;             // half the segment's position in the response
  int32_t segmentLength;      // samples of the (zero-padded) segment
  int32_t partitions;         // P
  int32_t fftLength;          // N
  int32_t bins;               // K
  int32_t hostBlocksPerBlock; // M
};

template <typename T>
class ConvolutionStage {
 public:
  ConvolutionStage() = default;
  ConvolutionStage(const ConvolutionStage&) = delete;
  ConvolutionStage& operator=(const ConvolutionStage&) = delete;

  // [main-thread or worker-thread, allocates, locks]
  void Init(int32_t blockSize, const T* segment, int32_t segmentLength, int32_t offset,
            int32_t hostBlockSize);
  // [audio-thread & processing or main-thread & !processing]
  void Reset();
  // [any-thread]
  StageLayout Layout() const;

  std::unique_ptr<ConvolutionPartitionedUniform<T>> mConv;
  int32_t mBlockSize = 0;
  int32_t mOffset = 0;
  int32_t mBins = 0;
  int32_t mPartitions = 0;
  int32_t mPhase = 0;
  int32_t mHostBlocksPerBlock = 0;
  int32_t mChunk = 0;  // bins multiply-accumulated per host block
  int32_t mStartOutputPos = 0;
  int32_t mWritePos = 0;
};

template <typename T>
class ConvolutionPartitionedNonuniform {
 public:
  // [any-thread]
  ConvolutionPartitionedNonuniform() = default;
  // [main-thread or worker-thread, allocates, locks] Construction and Init
  // in one step.
  ConvolutionPartitionedNonuniform(int32_t blockSize, const AlignedVector<T>& ir, int32_t maxFftPow) {
    Init(blockSize, ir, maxFftPow);
  }
  ~ConvolutionPartitionedNonuniform() { Dispose(); }
  ConvolutionPartitionedNonuniform(const ConvolutionPartitionedNonuniform&) = delete;
  ConvolutionPartitionedNonuniform& operator=(const ConvolutionPartitionedNonuniform&) = delete;

  // Partitions the capped stage may have before the cap is raised. Measured
  // on a 20 s response at 48 kHz, B = 64, stereo: a capped stage of 467
  // partitions costs 7.5 % of real time, 233 about 4 %, 116 2.6 %; the
  // dearest call is cheapest at 233 (about 0.12 ms) and grows beyond it
  // with the transform of the larger block. 256 keeps that point.
  static constexpr int32_t kMaxPartitions = 256;
  // The cap is never raised beyond blockSize·2^kLargestCapPow.
  static constexpr int32_t kLargestCapPow = 12;

  // [main-thread or worker-thread, allocates, locks] Once, on a fresh
  // engine. blockSize >= 1, ir non-empty; maxFftPow −1 means
  // no cap, k >= 0 caps stage blocks at blockSize·2^k (raised as the class
  // comment says when the response is long).
  void Init(int32_t blockSize, const AlignedVector<T>& ir, int32_t maxFftPow);
  void Init(int32_t blockSize, const T* ir, int32_t irLength, int32_t maxFftPow);

  // [audio-thread & processing] Consumes exactly B samples of `in`, writes
  // exactly B samples to `out`. `in` and `out` may be the same buffer.
  void Process(const T* in, T* out);
  void Process(const AlignedVector<T>& in, AlignedVector<T>& out) { Process(in.data(), out.data()); }

  // [audio-thread & processing or main-thread & !processing] Clears all
  // signal memory; positions, phases and partition spectra stay.
  void Reset();
  // [main-thread or worker-thread, allocates, locks] Releases every stage
  // and buffer (the destructor calls it too; the audio thread hands engines
  // it is done with to the worker for this).
  void Dispose();

  // [any-thread] Fixed by Init.
  int32_t BlockSize() const { return mBlockSize; }
  int32_t IrLength() const { return mIrLength; }
  int32_t InputRingLength() const { return mInputRingLength; }
  int32_t OutputRingLength() const { return mOutputRingLength; }
  int32_t StageCount() const { return mStageCount; }
  StageLayout Stage(int32_t i) const { return mStages[size_t(i)]->Layout(); }

 private:
  // The cap on stage blocks actually used (−1: none).
  static int64_t EffectiveCap(int32_t blockSize, int32_t irLength, int32_t maxFftPow);
  void AddStage(const T* ir, int32_t irLength, int32_t from, int32_t blockSize, int32_t segmentLength);

  int32_t mBlockSize = 0;
  int32_t mIrLength = 0;
  int32_t mInputRingLength = 0;
  int32_t mOutputRingLength = 0;
  int32_t mStageCount = 0;
  std::vector<std::unique_ptr<ConvolutionStage<T>>> mStages;
  int32_t mInputPos = 0;
  AlignedVector<T> mInputRing;
  int32_t mOutputPos = 0;
  AlignedVector<T> mOutputRing;
};

extern template class ConvolutionPartitionedUniform<float>;
extern template class ConvolutionStage<float>;
extern template class ConvolutionPartitionedNonuniform<float>;

}  // namespace olvenna
