#pragma once
// The plug-in: one object per inserted instance. It mirrors the parameters
// into typed members, runs the audio path (re-blocking, convolution, output
// stage) and hands newly computed impulse responses from the worker thread to
// the audio thread without ever stopping the audio.
//
// Threads: the host's main thread constructs and destroys the object and
// restores state; the audio thread runs ProcessAudio (and with it the launch
// and swap of impulse responses); one persistent worker thread computes
// impulse responses. The worker never takes the plug-in mutex; it reports
// through two atomic flags written last with release ordering.

#include <array>
#include <atomic>
#include <memory>

#include "engine/aligned_vector.h"
#include "framework/iplug_base.h"
#include "plugin/ir_worker.h"
#include "plugin/param_table.h"
#include "synth/delay_pan_line.h"
#include "synth/ir_job.h"
#include "synth/output_stage.h"

namespace olvenna {

class Olvenna : public IPlugBase {
 public:
  using OLVENNA_VOOM = olvenna::OLVENNA_VOOM;

  // [main-thread] Builds everything and computes the impulse response for
  // the default parameters, so the object can process audio at once.
  Olvenna();
  // [main-thread] Waits for a running computation, then frees everything.
  ~Olvenna() override;

  // [main-thread] Attaches the display that shows the impulse response; null
  // detaches it. Waits for a running computation first.
  void SetDisplay(IrDisplaySink* display);

  // ---- observation, for tools and tests -----------------------------------
  // [main-thread] Blocks until no computation is pending or running.
  void WaitForIrWorker();
  // [main-thread, locks] For hosts without an audio thread (offline tools):
  // launches what a change left pending, waits for it and swaps it in, so
  // that the next processed sample already uses the current response.
  void CompletePendingIr();
  // [any-thread] Computations started on the worker thread so far.
  int IrComputationsStarted() const { return mWorker->JobsStarted(); }
  // [main-thread, locks] Whether a shaping change awaits a computation, and
  // whether a finished one awaits its swap.
  bool IrDirty() const;
  bool BackReady() const { return mBackReady.load(std::memory_order_acquire); }
  // [main-thread, locks] The response the engines in use were built from.
  int ActiveIrLength() const;
  int InternalBlockSize() const { return mBlockSize; }
  int InternalSampleRate() const { return mSampleRate; }

  // [any-thread, locks] The response in use, the longest pre-delay plus Haas
  // offset, and the block the output lags behind.
  std::int64_t GetTailSamples() const override;

 protected:
  void HandleReset() override;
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

  void InitParams();
  void MakeFactoryPresets();
  void ReadAllMirrors();
  void InitOutputStates();
  IrJobInputs CaptureIrInputs() const;

  // The job: fills `engines` and raises mWorkerIdle and mBackReady last.
  void ComputeIR(FIROrtho<float>*& generator, const IrJobInputs& inputs, EngineList& engines);
  // The worker's side of a launch: the job, and what a failed job leaves.
  void RunWorkerJob();
  void PollIrWorker();
  void AllocateBuffers(int blockSize);
  void RebuildDelayPanStage(int sampleRate, int blockSize, int delayMs, int haasMs, float panDb);

  // At most one block's worth of host frames.
  void ProcessSlice(double** inputs, double** outputs, int nFrames);
  bool TakeBlock(int ch, double* const* inputs, int nFrames);
  void RunOutputStage();
  void EmitBlock(int ch, bool blockDone, double* output, int nFrames);

  std::array<ChannelRing, 2> mRing;
  AlignedVector<float> mInBlock;
  AlignedVector<float> mDryBlockL, mDryBlockR;
  AlignedVector<float> mConvOut;
  AlignedVector<float> mWetL, mWetR;
  FIROrtho<float>* mIrGenerator = nullptr;
  int32_t mSampleRate = 0;
  int32_t mBlockSize = 0;

  // Typed mirrors of the parameters, written only by HandleParamChange (and
  // the constructor) under the plug-in mutex.
  int32_t mMaxFftPow = 4;
  int32_t mDelayMs = 0;
  float mT0Percent = 0.0f;
  float mStretch = 1.0f;
  float mReversePercent = 0.0f;
  float mLinearity = 0.0f;
  float mAttenuation = 0.0f;
  float mPanDb = 0.0f;
  int32_t mHaasMs = 0;
  float mMix = 1.0f;
  float mGainDb = 0.0f;
  float mMidSide = 0.0f;
  float mLrPhase = 0.0f;
  bool mRenderFast = true;
  bool mNormRms = true;
  float mHighDecay = 120.0f;
  float mLowDecay = 12.0f;
  int32_t mLowCutHz = 0;
  int32_t mLowCutTaps = 250;
  AlignedVector<OLVENNA_VOOM> mRooms;

  std::unique_ptr<DelayPanLine> mDelayPan;
  MidSideWidth mMidSideState;
  PhaseOffsetFilter mPhaseState;
  float mGainState = 1.0f;
  float mMixState = 1.0f;

  EngineList mEnginesFront;  // used by the audio thread
  EngineList mEnginesBack;   // filled by the worker while it runs
  bool mIrDirty = false;     // under the plug-in mutex
  std::atomic<bool> mWorkerIdle{true};
  std::atomic<bool> mBackReady{false};
  IrJobInputs mLaunchInputs;  // written by the audio thread before a launch
  int mActiveIrLength = 0;
  int mBackIrLength = 0;
  IrDisplaySink* mDisplay = nullptr;
  std::unique_ptr<IrWorker> mWorker;  // last: stopped first
};

}  // namespace olvenna
