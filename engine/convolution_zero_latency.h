#pragma once
// Zero-latency convolution of one channel for any number of frames per call.
//
// The partitioned engine (engine/convolution.h) has no latency only while
// every call brings one whole block. Hosts split their blocks at automation
// points and loop ends, vary them from call to call and may send single
// frames; this layer serves any such sequence, and output sample n holds the
// whole response to every input sample up to and including n. The response
// h[0, L) is cut in three, each part one whole block late at most where the
// part before it absorbs that delay exactly:
//
// - tail h[T, L): an engine of block T (the host's largest block, at least
//   kMinTailBlock) fed through a buffer of one block: a block is convolved
//   when its last sample arrives, and its result sounds over the next T
//   frames, T samples late, which is where the tail begins;
// - near h[D, T): the same with an engine of block D (small), for hosts
//   with large blocks;
// - head h[0, D): convolved directly on every frame (engine/direct_convolution.h).
//
// A call that brings a whole block of T frames on the tail's grid (every
// call of a host with fixed blocks) needs neither the head nor the near
// part. The tail engine transforms that block (the N samples that end with
// it) in its first stage anyway; its first stage's products of the block
// before are held back unfinished, and one inverse transform of those plus
// this block's product with the spectrum of h[0, T) (the block head) gives
// the block's response to h[0, 2T) and beyond, as an engine on the whole
// response would in its first stage. The near engine then is not fed;
// before it is needed again it is rebuilt from the input history it reaches
// back to. The near engine has a block head of its own, h[0, D), which a
// piece of a call that is a whole near block takes in place of the direct
// taps.
//
// What zero latency costs (stereo, 48 kHz, development machine, 15 cores
// shared, `make bench`): with fixed calls 0-12 % over the engine with one
// block of latency; with random calls of 1 to 512 frames 12-34 % (the head
// and the near engine); see ChooseLayout.
//
// Threads (tags of framework/thread_contract.h beside each call): making a
// response and constructing a convolver plan transforms and allocate;
// Process, ProcessPair and Reset are real-time safe. One thread at a time per
// convolver; a response is immutable once filled and may be shared.

#include <cstdint>
#include <memory>

#include "engine/aligned_vector.h"
#include "engine/convolution.h"
#include "engine/fft_plan.h"
#include "engine/partition_plan.h"
#include "engine/response_spectra.h"
#include "engine/split_spectra.h"

namespace olvenna {

// The spectra and taps of one response, cut for one largest host block;
// shared by the channels of a pair.
class ZeroLatencyResponse {
 public:
  struct Layout {
    int32_t tailBlock = 0;   // T
    int32_t headLength = 0;  // D, at most T: taps convolved directly
    bool blockHead = false;  // whole blocks of T frames take the block head
  };

  // The smallest tail block: an engine of smaller blocks costs more than
  // the direct taps it saves (block 64: 2.3 ms per second of a 4 s stereo
  // response, block 16: 5.8).
  static constexpr int32_t kMinTailBlock = 64;

  // [any-thread] The cut for hosts whose largest block is `hostBlock` (>= 1).
  static Layout ChooseLayout(int32_t hostBlock);

  // [main-thread or worker-thread, allocates] A response of `length` (>= 1)
  // samples for hosts whose largest block is `hostBlock`, its engines cut by
  // CheapestPlan(…, maxFftPow, budget); all-zero spectra until Fill. A
  // layout given is used instead of ChooseLayout's (tests, benchmarks).
  // Engines may be set up on it before Fill, as on ResponseSpectra.
  static std::shared_ptr<ZeroLatencyResponse> Allocate(int32_t length, int32_t hostBlock, int32_t maxFftPow,
                                                       const CallBudget& budget = {}, const Layout* layout = nullptr);
  // [main-thread or worker-thread, allocates, locks] Once, before use:
  // computes everything from ir[0 … length).
  void Fill(const float* ir);
  // [main-thread or worker-thread, allocates, locks] Allocate and Fill.
  static std::shared_ptr<const ZeroLatencyResponse> Make(const float* ir, int32_t length, int32_t hostBlock,
                                                         int32_t maxFftPow, const CallBudget& budget = {},
                                                         const Layout* layout = nullptr);

  // [any-thread] Fixed by Allocate.
  const Layout& Cut() const { return mLayout; }
  int32_t IrLength() const { return mLength; }
  int32_t HostBlock() const { return mHostBlock; }
  // The engines' spectra: near h[D, min(T, L)) in blocks of D, tail
  // h[T, L) in blocks of T; null where the response does not reach.
  const std::shared_ptr<const ResponseSpectra>& Near() const { return mNearConst; }
  const std::shared_ptr<const ResponseSpectra>& Tail() const { return mTailConst; }
  // The spectrum of h[0, T) for the block head (null without one).
  const std::shared_ptr<const ResponseSpectra>& BlockHead() const { return mBlockHeadConst; }
  // The spectrum of h[0, D) for the near engine's block head (null without
  // a near engine or a block head).
  const std::shared_ptr<const ResponseSpectra>& NearBlockHead() const { return mNearBlockHeadConst; }
  // h[0, D) backwards.
  const AlignedVector<float>& HeadReversed() const { return mHeadReversed; }
  // [any-thread] Bytes of spectra and taps.
  size_t Bytes() const;
  // [any-thread] The same cut and values, bit for bit.
  bool SameAs(const ZeroLatencyResponse& other) const;

 private:
  Layout mLayout;
  int32_t mLength = 0;
  int32_t mHostBlock = 0;
  AlignedVector<float> mHeadReversed;
  std::shared_ptr<ResponseSpectra> mNear, mTail, mBlockHead, mNearBlockHead;
  std::shared_ptr<const ResponseSpectra> mNearConst, mTailConst, mBlockHeadConst, mNearBlockHeadConst;
};

template <typename T>
class ConvolutionZeroLatency {
 public:
  // [main-thread or worker-thread, allocates, locks] A convolver on a shared
  // response (filled, or filled before the first Process).
  explicit ConvolutionZeroLatency(std::shared_ptr<const ZeroLatencyResponse> response);
  // [main-thread or worker-thread, allocates, locks] With a response of its own.
  ConvolutionZeroLatency(int32_t hostBlock, const AlignedVector<T>& ir, int32_t maxFftPow,
                         const CallBudget& budget = {});
  ~ConvolutionZeroLatency();
  ConvolutionZeroLatency(const ConvolutionZeroLatency&) = delete;
  ConvolutionZeroLatency& operator=(const ConvolutionZeroLatency&) = delete;

  // [audio-thread & processing] Convolves `frames` (>= 0, any number) input
  // samples into `out`, which may be `in`. Flushes denormals while it runs.
  // Once the input has been silent for longer than anything rings, the
  // blocks start afresh at the next call.
  void Process(const T* in, T* out, int32_t frames);
  // [audio-thread & processing] Both channels of a stereo pair: bit for bit
  // what Process gives each, with the products on the shared spectra read
  // once for both when the two are in step (same response, fed the same
  // frame counts since construction or Reset).
  static void ProcessPair(ConvolutionZeroLatency& left, ConvolutionZeroLatency& right, const T* inLeft,
                          const T* inRight, T* outLeft, T* outRight, int32_t frames);
  // [audio-thread & processing or main-thread & !processing] Clears all
  // signal memory: the next sample starts a new stream.
  void Reset();

  // [any-thread] Fixed at construction.
  int32_t IrLength() const { return mResponse->IrLength(); }
  // How long after its last non-zero input the output can still be non-zero.
  int64_t RingOutLength() const { return mRingOutLength; }
  const std::shared_ptr<const ZeroLatencyResponse>& Response() const { return mResponse; }
  // [audio-thread & processing] Whether the near engine holds the state of
  // the stream (it is not fed while whole blocks take the block head).
  bool NearInStep() const { return mNearLive; }

 private:
  using Engine = ConvolutionPartitionedNonuniform<T>;
  // An engine fed through a buffer of one of its blocks: where a frame's
  // input goes, the output of the block before is read first. With a block
  // head, its first stage's block is left unfinished (HoldFirst) and its
  // products wait in `held` until the next block starts: a whole block
  // finishes them together with its own block head, any other in
  // FinishHeld.
  struct Level {
    std::unique_ptr<Engine> engine;
    AlignedVector<T> buffer;
    int32_t block = 0;
    const ResponseSpectra* blockHead = nullptr;  // h[0, block), one partition
    SplitStore held;
    bool heldProducts = false;
    FFTPlan plan;
  };
  // A whole block of the tail's grid arrives in one call; after this many in
  // a row the near engine stops being fed (a rebuild costs about as much as
  // feeding it for two or three blocks).
  static constexpr int32_t kAlignedBeforeSkip = 4;

  static void Run(ConvolutionZeroLatency* const* ch, int count, const T* const* in, T* const* out, int32_t frames);
  static bool InStep(const ConvolutionZeroLatency& a, const ConvolutionZeroLatency& b);
  static void BlockHeadSegment(ConvolutionZeroLatency* const* ch, int count, const T* const* in, T* const* out);
  static void StepLevel(Level ConvolutionZeroLatency::*level, ConvolutionZeroLatency* const* ch, int count,
                        const T* const* in, T* const* out, int32_t frames, bool blockHead = false);
  static void ConvolveLevel(Level ConvolutionZeroLatency::*level, ConvolutionZeroLatency* const* ch, int count);
  static void RebuildNear(ConvolutionZeroLatency* const* ch, int count);
  void Remember(const T* in, int32_t frames);
  const T* Head(const T* in, T* out, int32_t frames, bool direct = true);
  void KeepHeadWindow(const T* in, int32_t frames);
  static void HoldFirst(Level& level);
  static void FinishHeld(Level& level);
  void AddBlockHead(Level& level, T* out);

  std::shared_ptr<const ZeroLatencyResponse> mResponse;
  int32_t mTailBlock = 0;
  int32_t mHeadLength = 0;
  int64_t mRingOutLength = 0;
  int64_t mPosition = 0;      // frames since construction, Reset or a restart on silence
  int64_t mSilentRun = 0;     // frames since the last non-zero input (at least; since Reset: all)
  int64_t mRestartAfter = 0;  // silent frames after which every memory is zero

  // Head: the last D − 1 input samples, then room for new ones.
  AlignedVector<T> mHeadWindow;
  int32_t mHeadWrite = 0;

  Level mNear;
  Level mTail;
  bool mNearLive = true;
  int32_t mAlignedRun = 0;
  // The input the near engine reaches back to, for its rebuild.
  AlignedVector<T> mHistory;
  int32_t mRebuildSpan = 0;  // samples re-fed before the current near block
};

extern template class ConvolutionZeroLatency<float>;

}  // namespace olvenna
