#pragma once
// Zero-latency convolution of one channel's stream of fixed-size blocks with a
// long impulse response.
//
// The response is cut into stages by a partition plan (engine/partition_plan.h):
// the first of block B at the start of the response, the others of larger
// blocks further on, each over several partitions. A stage runs a uniformly
// partitioned frequency-domain convolver at its own block rate. A stage of
// block g = M·B does its forward transform in the first of its M host
// blocks, 1/M of its multiply-accumulate bins in each, and its inverse
// transform in the last, so the spectral work is spread evenly over calls;
// the stages start their blocks in staggered calls so that no two large
// transforms coincide.
//
// The spectra of the response belong to a ResponseSpectra that engines hold
// by shared ownership: the two channels of a stereo pair convolve with one
// copy. Each engine owns only what its own input makes: the input spectra
// of every partition, the rings and the transforms' scratch.
//
// Threads (tags of framework/thread_contract.h beside each call): Init (and
// construction) plans FFTs and allocates, so it runs off the audio thread;
// Process and Reset are real-time safe. One thread at a time per engine:
// the audio callback's, or a tool's or test's that drives it the same way.
// Destroying an engine may free the shared spectra (when it held the last
// reference): not on the audio thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/aligned_vector.h"
#include "engine/fft_plan.h"
#include "engine/partition_plan.h"
#include "engine/response_spectra.h"
#include "engine/split_spectra.h"

namespace olvenna {

// Uniformly partitioned overlap-save convolver of block g over the
// partitions of one stage of a ResponseSpectra: each block transforms the
// N samples that end with it (N ≥ 2g, the transform length), and the last g
// samples of the inverse transform are the block's finished output, so no
// overlap-add ring is kept.
template <typename T>
class ConvolutionPartitionedUniform {
 public:
  ConvolutionPartitionedUniform() = default;
  ConvolutionPartitionedUniform(const ConvolutionPartitionedUniform&) = delete;
  ConvolutionPartitionedUniform& operator=(const ConvolutionPartitionedUniform&) = delete;

  // [main-thread or worker-thread, allocates, locks] `stage` must outlive
  // the convolver (the engine holds its spectra).
  void Init(const ResponseSpectra::Stage& stage);
  // [audio-thread & processing] Transforms the N samples that end with the
  // g samples starting at `start` in a ring of `ringLength` into the newest
  // delay-line slot, clears the accumulator and lists the products of the
  // block about to run.
  void PushBlock(const T* ring, int32_t ringLength, int32_t start);
  // [audio-thread & processing] Inverse-transforms the accumulator and adds
  // the g finished samples into a ring of `ringLength` starting at `pos`
  // (wrapping).
  void FinishBlock(T* ring, int32_t ringLength, int32_t pos);
  // [audio-thread & processing] Multiply-accumulates groups
  // [first, first + count) of every partition.
  void AccumulateGroups(int32_t first, int32_t count);
  // [audio-thread & processing] The same for two convolvers on the same
  // stage of shared spectra (a stereo pair), reading the response spectra
  // once for both when both blocks multiply the same partitions (else each
  // on its own); bit for bit what each gets alone.
  static void AccumulateGroupsPair(ConvolutionPartitionedUniform& left, ConvolutionPartitionedUniform& right,
                                   int32_t first, int32_t count);
  // [audio-thread & processing or main-thread & !processing]
  void Reset();

  // [any-thread] Fixed by Init.
  int32_t BlockSize() const { return mStage->blockSize; }
  int32_t FftLength() const { return mStage->fftLength; }
  int32_t Bins() const { return mStage->bins; }
  int32_t Partitions() const { return mStage->partitions; }
  // [audio-thread & processing] The spectrum PushBlock made last (all zero
  // when its samples were), its groups GroupStride() floats apart; the
  // products of the current block so far (a spectrum on its own), and
  // whether it has any (none: all zero).
  const float* NewestInputSpectrum() const {
    return mInputSpectra.data() + size_t(mInputSpectraPos) * kSplitGroupFloats;
  }
  size_t GroupStride() const { return mStage->GroupStride(); }
  const float* Accumulator() const { return mAccumulator.data(); }
  bool HasProducts() const { return mTerms > 0; }

 private:
  // The first group of a delay-line slot; its groups lie GroupStride() apart.
  float* InputSpectrum(int32_t slot) { return mInputSpectra.data() + size_t(slot) * kSplitGroupFloats; }

  const ResponseSpectra::Stage* mStage = nullptr;
  FFTPlan mPlan;
  SplitStore mAccumulator;  // one split spectrum
  int32_t mInputSpectraPos = 0;
  SplitStore mInputSpectra;          // P split spectra, group by group: frequency-domain delay line
  AlignedVector<uint8_t> mSlotZero;  // per delay-line slot: its spectrum is all zero
  // The products of the current block: input and response spectra of the
  // partitions where neither is silent.
  AlignedVector<const float*> mTermInput;
  AlignedVector<const float*> mTermResponse;
  int32_t mTerms = 0;
};

// Where one stage sits and how it is cut; read by tests and benchmarks.
struct StageLayout {
  int32_t blockSize;           // g
  int32_t offset;              // where its output goes, after the current output block
  int32_t segmentLength;       // samples of the (zero-padded) segment: P·g
  int32_t partitions;          // P
  int32_t fftLength;           // N
  int32_t bins;                // K
  int32_t hostBlocksPerBlock;  // M
  int32_t position;            // f: where the segment starts in the response
  int32_t delay;               // how far before the newest block its input block starts
};

template <typename T>
class ConvolutionStage {
 public:
  ConvolutionStage() = default;
  ConvolutionStage(const ConvolutionStage&) = delete;
  ConvolutionStage& operator=(const ConvolutionStage&) = delete;

  // [main-thread or worker-thread, allocates, locks]
  void Init(const ResponseSpectra::Stage& stage, int32_t hostBlockSize);
  // [audio-thread & processing or main-thread & !processing]
  void Reset();
  // [any-thread]
  StageLayout Layout() const;

  std::unique_ptr<ConvolutionPartitionedUniform<T>> mConv;
  int32_t mBlockSize = 0;
  int32_t mPosition = 0;
  int32_t mOffset = 0;  // output offset o
  int32_t mDelay = 0;   // input delay d = f − o
  int32_t mGroups = 0;
  int32_t mPartitions = 0;
  int32_t mPhase = 0;
  int32_t mHostBlocksPerBlock = 0;
  int32_t mChunk = 0;  // groups multiply-accumulated per host block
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
  ConvolutionPartitionedNonuniform(int32_t blockSize, const AlignedVector<T>& ir, int32_t maxFftPow,
                                   const CallBudget& budget = {}) {
    Init(blockSize, ir, maxFftPow, budget);
  }
  // [main-thread or worker-thread, allocates, locks]
  explicit ConvolutionPartitionedNonuniform(std::shared_ptr<const ResponseSpectra> spectra) {
    Init(std::move(spectra));
  }
  ~ConvolutionPartitionedNonuniform() { Dispose(); }
  ConvolutionPartitionedNonuniform(const ConvolutionPartitionedNonuniform&) = delete;
  ConvolutionPartitionedNonuniform& operator=(const ConvolutionPartitionedNonuniform&) = delete;

  // [main-thread or worker-thread, allocates, locks] Once, on a fresh
  // engine. blockSize >= 1, ir non-empty; the response is cut by
  // CheapestPlan(blockSize, length, maxFftPow, budget).
  void Init(int32_t blockSize, const AlignedVector<T>& ir, int32_t maxFftPow, const CallBudget& budget = {});
  void Init(int32_t blockSize, const T* ir, int32_t irLength, int32_t maxFftPow, const CallBudget& budget = {});
  // [main-thread or worker-thread, allocates, locks] Once, on a fresh
  // engine: convolves with spectra that other engines may share. Its host
  // block is the spectra's.
  void Init(std::shared_ptr<const ResponseSpectra> spectra);

  // [audio-thread & processing] Consumes exactly B samples of `in`, writes
  // exactly B samples to `out`. `in` and `out` may be the same buffer.
  void Process(const T* in, T* out);
  void Process(const AlignedVector<T>& in, AlignedVector<T>& out) { Process(in.data(), out.data()); }
  // [audio-thread & processing] Both engines of a stereo pair at once: the
  // same output bit for bit as Process on each, cheaper when they share
  // their spectra and have run in step since Init (the plug-in's pairs), as
  // the products then read the response spectra once for both channels.
  static void ProcessPair(ConvolutionPartitionedNonuniform& left, ConvolutionPartitionedNonuniform& right,
                          const T* inLeft, const T* inRight, T* outLeft, T* outRight);
  // [audio-thread & processing] Process and ProcessPair, but the first
  // stage's block is left unfinished: `out` lacks its share, whose products
  // stay in FirstStage().Accumulator() until the next call, for a caller
  // that finishes it itself (with more products added, or later).
  void ProcessHoldingFirst(const T* in, T* out);
  static void ProcessPairHoldingFirst(ConvolutionPartitionedNonuniform& left, ConvolutionPartitionedNonuniform& right,
                                      const T* inLeft, const T* inRight, T* outLeft, T* outRight);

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
  // [audio-thread & processing] The convolver of the first stage (block B,
  // at the start of the response), which transforms every input block as
  // it arrives.
  const ConvolutionPartitionedUniform<T>& FirstStage() const { return *mStages.front()->mConv; }
  // How long after its last non-zero input the output can still be non-zero:
  // the response plus the reach of the last stage's transform rounding.
  int64_t RingOutLength() const { return mRingOutLength; }
  // [any-thread] The spectra this engine convolves with (shared).
  const std::shared_ptr<const ResponseSpectra>& Spectra() const { return mSpectra; }

 private:
  // The steps of Process: the input in and the blocks that start pushed; the
  // products of one stage, and its phase moved on; the blocks that end
  // finished and the output out.
  void StartCall(const T* in);
  void Accumulate(ConvolutionStage<T>& s);
  void EndCall(T* out, bool finishFirst = true);
  static void RunPair(ConvolutionPartitionedNonuniform& left, ConvolutionPartitionedNonuniform& right,
                      const T* inLeft, const T* inRight, T* outLeft, T* outRight, bool finishFirst);
  static int32_t ChunkStart(const ConvolutionStage<T>& s);
  static int32_t ChunkCount(const ConvolutionStage<T>& s);

  std::shared_ptr<const ResponseSpectra> mSpectra;
  int64_t mCalls = 0;  // Process calls since Init
  int32_t mBlockSize = 0;
  int32_t mIrLength = 0;
  int32_t mInputRingLength = 0;
  int32_t mOutputRingLength = 0;
  int32_t mStageCount = 0;
  int64_t mRingOutLength = 0;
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
