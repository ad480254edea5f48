#pragma once
// The plug-in: one object per inserted instance. It mirrors the parameters
// into typed members, runs the audio path (convolution, output stage) with no
// latency at any frame count, and hands newly computed impulse responses from
// the worker thread to the audio thread without ever stopping the audio.
//
// Threads (tags: framework/thread_contract.h): the host's main thread
// constructs and destroys the object, restores state and sets it up; the
// audio thread runs ProcessAudio (and with it the swap, and most launches,
// of impulse responses), applying what the main thread published at its
// start; one persistent worker thread computes impulse responses, launches
// them itself when the host stops calling, and keeps the display's status.
// The hand-over between them is IrHandover's; neither the worker nor the
// audio thread ever waits for the main thread. What the display is shown is
// IrDisplayFeed's.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/aligned_vector.h"
#include "engine/default_setup.h"
#include "framework/iplug_base.h"
#include "plugin/ir_display_feed.h"
#include "plugin/ir_handover.h"
#include "plugin/param_table.h"
#include "engine/delay_pan_line.h"
#include "synth/ir_job.h"
#include "engine/output_stage.h"
#include "engine/system_memory.h"

namespace olvenna {

class Olvenna : public IPlugBase {
 public:
  using OLVENNA_VOOM = olvenna::OLVENNA_VOOM;

  // [construction, allocates] Builds everything but the impulse response,
  // which set-up or activation computes (the audio path is silent until
  // then).
  Olvenna();
  // [main-thread & !processing, blocks] Waits for a running computation,
  // then frees everything.
  ~Olvenna() override;

  // [main-thread, blocks, allocates] Attaches the display that shows the
  // impulse response; null detaches it. A display attached is shown the
  // newest response at once (analysed here), then every later one, with
  // its status. Once this returns, a detached display gets no further call:
  // it waits for a computation or chore that may still use it.
  void SetDisplay(IrDisplaySink* display);

  // ---- observation, for tools and tests -----------------------------------
  // [main-thread, blocks] Blocks until no computation is pending or running.
  void WaitForIrWorker();
  // [main-thread & !processing, blocks] For hosts without an audio thread
  // (offline tools): applies what was published, computes what the
  // parameters ask for if it is not the newest response, and puts it in
  // use, so that the next processed sample already uses it.
  void CompletePendingIr();
  // [any-thread] Computations started on the worker thread so far.
  int IrComputationsStarted() const { return mHandover->ComputationsStarted(); }
  // [main-thread] Computations run synchronously (set-up, activation) so far.
  int IrComputationsAtSetUp() const { return mHandover->SynchronousComputations(); }
  // [main-thread, blocks] Whether the parameters ask for another response
  // than the newest one made or being made.
  bool IrDirty() const;
  // [any-thread] Whether a finished computation awaits its swap.
  bool BackReady() const { return mHandover->ResultPending(); }
  // [any-thread] The length of the response in use; how many results have
  // been swapped in so far.
  int ActiveIrLength() const;
  int IrSwaps() const { return mHandover->Swaps(); }
  // [main-thread & !processing or audio-thread & processing] The set-up.
  int InternalBlockSize() const { return mBlockSize; }
  int InternalSampleRate() const { return mSampleRate; }

  // [main-thread & !processing] Off only to measure what the rule for bad
  // input samples costs (bench/): the host's samples are then converted as
  // they are, and one NaN makes the whole response's output NaN. On from
  // construction.
  void SetInputGuardForMeasurement(bool on) { mGuardInput = on; }

  // [any-thread] The response in use, the longest pre-delay plus Haas
  // offset, and one block.
  std::int64_t GetTailSamples() const override;

 protected:
  // [main-thread & !processing, blocks, allocates] Computes the response
  // when the set-up changed or the parameters ask for another one (using a
  // running or finished computation for them when there is one).
  void HandleReset() override;
  // [main-thread & !processing, blocks, allocates] On activation, the same
  // for the parameters restored while inactive.
  void HandleActivate(bool active) override;
  // [audio-thread & processing or main-thread & !processing]
  void HandleParamChange(int index, double value) override;
  // [audio-thread & processing] (offline: blocks, allocates)
  void ProcessAudio(double** inputs, double** outputs, int nFrames) override;

 private:
  // Everything sized by the block (the host's largest): built whole, then
  // swapped in.
  struct AudioBuffers {
    std::array<AlignedVector<float>, 2> in;    // the call's input; also the dry signal
    std::array<AlignedVector<float>, 2> conv;  // its convolution
    AlignedVector<float> wetL, wetR;           // after the delay line; then the output
    explicit AudioBuffers(int blockSize);
  };
  void InitParams();
  void MakeFactoryPresets();
  void ReadAllMirrors();
  void InitOutputStates();
  IrJobInputs CaptureIrInputs() const { return CaptureIrInputs(mSampleRate, mBlockSize); }
  IrJobInputs CaptureIrInputs(int sampleRate, int blockSize) const;
  // [any-thread] What the published parameter values ask for at the current
  // set-up; false when a state was being published meanwhile.
  bool WantedNow(IrJobInputs& want) const;

  // The job, on the worker or synchronously: fills `pair` for `inputs`.
  void ComputeIR(const IrJobInputs& inputs, EnginePair& pair);
  // Launches, swaps in, or (offline) computes on the spot.
  void PollIrWorker(int nFrames);
  std::unique_ptr<DelayPanLine> MakeDelayPanStage(int sampleRate, int blockSize) const;

  // At most one block's worth of host frames: taken in (into the buffers'
  // `in`), then processed, in and out in the same call.
  void TakeInput(const double* const* inputs, int nFrames);
  void ProcessSlice(double** outputs, int nFrames);
  void RunOutputStage(int nFrames);
  // Silence: once the input taken in has been zero for longer than anything
  // can still ring, frames are only counted, not computed.
  bool UpdateSilence(int nFrames);

  // Declared first, destroyed last: once every block of this instance is
  // freed, the pages kept for the next computations go back to the system.
  struct ReleasePagesLast {
    ~ReleasePagesLast() { ReleaseKeptPages(); }
  } mReleasePagesLast;
  std::unique_ptr<AudioBuffers> mBuffers;
  GeneratorSlot mIrGenerator;  // the job's, on whichever thread runs it
  // The last computed response, while a pair holds it: the next
  // computation shares it when it makes the same response. Touched only
  // where the generator is.
  std::weak_ptr<const ZeroLatencyResponse> mLastResponse;
  // The set-up: the audio path's, and a copy for the other threads.
  int32_t mSampleRate = 0;
  int32_t mBlockSize = 0;
  std::atomic<int32_t> mSetupRate{0};
  std::atomic<int32_t> mSetupBlock{0};

  // What the parameters hold as the audio path applied them, written only
  // by HandleParamChange (and the constructor): the response's shaping
  // values (rate and block are filled in when a job is captured) and the
  // typed mirrors the output stage reads.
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
  LinearRamp mGainState;
  LinearRamp mMixState;

  bool mGuardInput = true;    // the rule for bad input samples applies
  int64_t mSilentFrames = 0;  // consecutive zero input frames
  bool mSkipping = false;     // silent: frames are counted, not computed

  IrDisplayFeed mDisplayFeed;

  std::unique_ptr<IrHandover> mHandover;  // its worker is stopped first
};

}  // namespace olvenna
