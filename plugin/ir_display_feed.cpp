#include "plugin/ir_display_feed.h"

#include <utility>

#include "plugin/ir_inputs.h"

namespace olvenna {

IrDisplayFeed::IrDisplayFeed(Wanted wanted, WaitIdle waitIdle)
    : mWanted(std::move(wanted)), mWaitIdle(std::move(waitIdle)) {}

void IrDisplayFeed::JobSink::SetComputing(bool computing) {
  mComputing = computing;
  if (!mDisplay || mDisplay->IsComputing() == computing) return;
  IrJobInputs want;
  if (computing || (mFeed.mWanted(want) && SameResponse(want, mInputs))) mDisplay->SetComputing(computing);
}

void IrDisplayFeed::JobSink::UpdateImpulseResponse(int sampleRate, const AlignedVector<float>& ir) {
  auto kept = std::make_shared<KeptResponse>(KeptResponse{mInputs, sampleRate, ir});
  std::lock_guard<std::mutex> lock(mFeed.mMutex);
  mFeed.mKept = std::move(kept);
  ++mFeed.mKeptSerial;
  if (!mDisplay) return;
  mDisplay->UpdateImpulseResponse(sampleRate, ir);
  mFeed.mShownSerial = mFeed.mKeptSerial;
}

// The order matters: the new display is stored first (sequentially
// consistent, like the worker's flags), so that once the worker is seen
// idle, every later job or chore reads it; only then is the display shown
// the kept response, so that a job that began with the old display cannot
// count as having shown it. Shown here rather than by the worker: the editor
// is drawn right after it is built.
void IrDisplayFeed::Attach(IrDisplaySink* display) {
  mDisplay.store(display);
  mWaitIdle();
  std::lock_guard<std::mutex> lock(mMutex);
  mShownSerial = 0;
  if (!display || !mKept) return;
  display->UpdateImpulseResponse(mKept->sampleRate, mKept->ir);
  mShownSerial = mKeptSerial;
}

// A response kept while no job could show it (one made on another thread
// while the display was being attached) is shown here; the status says
// "Ready" only beside the response the parameters ask for.
void IrDisplayFeed::Keep() {
  IrDisplaySink* display = mDisplay.load();
  if (!display) return;
  IrJobInputs want;
  const bool read = mWanted(want);
  std::lock_guard<std::mutex> lock(mMutex);
  if (mKept && mShownSerial != mKeptSerial) {
    display->UpdateImpulseResponse(mKept->sampleRate, mKept->ir);
    mShownSerial = mKeptSerial;
  }
  if (!read) return;  // a state is being published: next time
  const bool ready = mKept && SameResponse(mKept->inputs, want);
  if (display->IsComputing() == ready) display->SetComputing(!ready);
}

}  // namespace olvenna
