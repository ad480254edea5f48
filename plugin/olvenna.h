#pragma once
// The plug-in: one object per inserted instance. It mirrors the parameters
// into typed members, runs the audio path (re-blocking, convolution, output
// stage) and hands newly computed impulse responses from the worker thread to
// the audio thread without ever stopping the audio.
//
// Threads: the host's main thread constructs and destroys the object and
// restores state; the audio thread runs ProcessAudio (and with it the launch
// and swap of impulse responses); one persistent worker thread computes
// impulse responses. The hand-over between them is IrHandover's; the worker
// never takes the plug-in mutex.

#include <array>
#include <atomic>
#include <memory>

#include "engine/aligned_vector.h"
#include "framework/iplug_base.h"
#include "plugin/ir_handover.h"
#include "plugin/param_table.h"
#include "engine/delay_pan_line.h"
#include "synth/ir_job.h"
#include "engine/output_stage.h"

namespace olvenna {

class Olvenna : public IPlugBase {
 public:
  using OLVENNA_VOOM = olvenna::OLVENNA_VOOM;

  // [main-thread] Builds everything but the impulse response, which set-up
  // or activation computes (the audio path is silent until then).
  Olvenna();
  // [main-thread] Waits for a running computation, then frees everything.
  ~Olvenna() override;

  // [main-thread, locks] Attaches the display that shows the impulse
  // response; null detaches it. Once this returns, a detached display gets
  // no further call: the lock keeps the audio thread from launching, and a
  // running computation is waited for (the worker never takes the lock).
  void SetDisplay(IrDisplaySink* display);

  // ---- observation, for tools and tests -----------------------------------
  // [main-thread] Blocks until no computation is pending or running.
  void WaitForIrWorker();
  // [main-thread, locks] For hosts without an audio thread (offline tools):
  // computes what a change left pending and puts it in use, so that the
  // next processed sample already uses the current response.
  void CompletePendingIr();
  // [any-thread] Computations started on the worker thread so far.
  int IrComputationsStarted() const { return mHandover->ComputationsStarted(); }
  // [main-thread] Computations run synchronously (set-up, activation) so far.
  int IrComputationsAtSetUp() const { return mHandover->SynchronousComputations(); }
  // [main-thread, locks] Whether a shaping change awaits a computation, and
  // whether a finished one awaits its swap.
  bool IrDirty() const;
  bool BackReady() const { return mHandover->ResultPending(); }
  // [any-thread] The length of the response in use; [main-thread, locks]
  // how many results have been swapped in so far.
  int ActiveIrLength() const;
  int IrSwaps() const;
  int InternalBlockSize() const { return mBlockSize; }
  int InternalSampleRate() const { return mSampleRate; }

  // [any-thread, no lock] The response in use, the longest pre-delay plus
  // Haas offset, and the block the output lags behind.
  std::int64_t GetTailSamples() const override;
  // The output lags the input by one internal block.
  int LatencyForBlockSize(int blockSize) const override { return blockSize == 0 ? 512 : blockSize; }

 protected:
  void HandleReset() override;
  void HandleActivate(bool active) override;
  void HandleParamChange(int index) override;
  void ProcessAudio(double** inputs, double** outputs, int nFrames) override;

 private:
  // Input and output ring of one channel: host audio in, blocks out, one
  // internal block behind.
  struct ChannelRing {
    AlignedVector<float> inRing;
    AlignedVector<float> outRing;
    int32_t hostPos = 0;
    int32_t blockPos = 0;
    int32_t blockLen = 0;
    int32_t capacity = 0;
  };
  // Everything sized by the block: built whole, then swapped in.
  struct AudioBuffers {
    std::array<ChannelRing, 2> ring;
    std::array<AlignedVector<float>, 2> in;    // one block of input; also the dry signal
    std::array<AlignedVector<float>, 2> conv;  // its convolution
    AlignedVector<float> wetL, wetR;           // after the delay line; then the final block
    explicit AudioBuffers(int blockSize);
  };

  void InitParams();
  void MakeFactoryPresets();
  void ReadAllMirrors();
  void InitOutputStates();
  IrJobInputs CaptureIrInputs() const { return CaptureIrInputs(mSampleRate, mBlockSize); }
  IrJobInputs CaptureIrInputs(int sampleRate, int blockSize) const;

  // The job, on the worker or synchronously: fills `pair` for `inputs`.
  void ComputeIR(const IrJobInputs& inputs, EnginePair& pair);
  // Launches, swaps in, or (offline) computes on the spot.
  void PollIrWorker(int nFrames);
  std::unique_ptr<DelayPanLine> MakeDelayPanStage(int sampleRate, int blockSize) const;

  // At most one block's worth of host frames.
  void ProcessSlice(double** inputs, double** outputs, int nFrames);
  // Collects the channel's input; returns whether a whole block is there
  // (then it is in mBuffers->in[ch]).
  bool TakeBlock(int ch, double* const* inputs, int nFrames);
  void RunBlock();
  void RunOutputStage();
  void EmitBlock(int ch, bool blockDone, double* output, int nFrames);
  // Silence: once the input has been zero for longer than anything can
  // still ring, blocks are only counted, not computed.
  bool UpdateSilence(double** inputs, int nFrames);
  void SkipSlice(int nFrames);
  bool OutputRingsSilent() const;

  std::unique_ptr<AudioBuffers> mBuffers;
  GeneratorSlot mIrGenerator;  // the worker's, or the set-up's while it runs
  // The spectra of the last computed response, while a pair holds them:
  // the next computation shares them when it makes the same response.
  // Touched only where the generator is.
  std::weak_ptr<const ResponseSpectra> mLastSpectra;
  int32_t mSampleRate = 0;
  int32_t mBlockSize = 0;

  // What the parameters hold, written only by HandleParamChange (and the
  // constructor) under the plug-in mutex: the response's shaping values
  // (rate and block are filled in when a job is captured) and the typed
  // mirrors the output stage reads.
  IrJobInputs mShape;
  int32_t mDelayMs = 0;
  float mPanDb = 0.0f;
  int32_t mHaasMs = 0;
  float mMix = 1.0f;
  float mGainDb = 0.0f;
  float mMidSide = 0.0f;
  float mLrPhase = 0.0f;

  std::unique_ptr<DelayPanLine> mDelayPan;
  MidSideWidth mMidSideState;
  PhaseOffsetFilter mPhaseState;
  float mGainState = 1.0f;
  float mMixState = 1.0f;

  bool mIrDirty = false;  // under the plug-in mutex
  int64_t mSilentFrames = 0;  // consecutive zero input frames
  bool mSkipping = false;     // silent: blocks are counted, not computed
  IrDisplaySink* mDisplay = nullptr;
  std::unique_ptr<IrHandover> mHandover;  // its worker is stopped first
};

}  // namespace olvenna
