#pragma once
// What the impulse-response display is shown, and when. The display shows
// the newest response computed, with "Ready" only while that response is
// the one the parameters ask for, "Computing" otherwise.
// - Every computation reports through a JobSink of its own: "Computing" at
//   its start, then its response, which the feed keeps (the newest only)
//   and shows on the display that was attached when the job began; at its
//   end "Ready" only if the parameters still ask for what it made (a change
//   during the job leaves "Computing" up for the computation that follows).
// - A display attached later is shown the kept response at once (Attach).
// - Two serial numbers say whether the display is behind: one counts the
//   responses kept, the other names the one the display shows (0: none of
//   ours). The worker's chore (Keep) shows the kept response when they
//   differ (one made on another thread while the display was being
//   attached) and keeps the status in step with the parameters: "Computing"
//   as soon as they ask for another response, "Ready" when they come back
//   to the one kept.
// The audio thread never touches the feed.
//
// Threads: tags of framework/thread_contract.h beside each call.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/aligned_vector.h"
#include "framework/thread_contract.h"
#include "synth/ir_display_sink.h"
#include "synth/ir_job.h"

namespace olvenna {

class IrDisplayFeed {
 public:
  // [any-thread] The shaping values the parameters ask for now at the
  // current set-up; false when they could not be read whole this time. Must
  // not wait.
  using Wanted = std::function<bool(IrJobInputs&)>;
  // [main-thread, blocks] Returns once no computation or chore that may
  // have read the display runs.
  using WaitIdle = std::function<void()>;

  // [construction, allocates]
  IrDisplayFeed(Wanted wanted, WaitIdle waitIdle);
  IrDisplayFeed(const IrDisplayFeed&) = delete;
  IrDisplayFeed& operator=(const IrDisplayFeed&) = delete;

  // [main-thread, blocks, allocates] Attaches the display (null detaches
  // it) and shows it the kept response at once (analysed here). Once this
  // returns, a detached display gets no further call: it waits for a
  // computation or chore that may still use it.
  void Attach(IrDisplaySink* display);

  // One computation's view of the display. Every call: on the thread that
  // runs the job.
  class JobSink final : public IrDisplaySink {
   public:
    // [worker-thread or main-thread & !processing] For a job that computes
    // `inputs`.
    JobSink(IrDisplayFeed& feed, const IrJobInputs& inputs)
        : mFeed(feed), mDisplay(feed.mDisplay.load()), mInputs(inputs) {}
    bool IsComputing() const override { return mComputing; }
    // [blocks] (the display's lock, and its analysis)
    void SetComputing(bool computing) override;
    // [allocates, blocks] Keeps the response and shows it.
    void UpdateImpulseResponse(int sampleRate, const AlignedVector<float>& ir) override;

   private:
    IrDisplayFeed& mFeed;
    IrDisplaySink* mDisplay;  // as the job began; Attach waits for the job
    IrJobInputs mInputs;
    bool mComputing = false;
  };

  // [worker-thread, blocks, allocates] Between computations: shows a newly
  // attached display the kept response, and keeps its status.
  void Keep();

 private:
  struct KeptResponse {
    IrJobInputs inputs;
    int sampleRate = 0;
    AlignedVector<float> ir;
  };

  Wanted mWanted;
  WaitIdle mWaitIdle;
  // Sequentially consistent, see Attach.
  std::atomic<IrDisplaySink*> mDisplay{nullptr};
  std::mutex mMutex;  // guards what follows
  std::shared_ptr<const KeptResponse> mKept;
  uint64_t mKeptSerial = 0;   // counts the responses kept
  uint64_t mShownSerial = 0;  // the one the display shows (0: none of ours)
};

}  // namespace olvenna
