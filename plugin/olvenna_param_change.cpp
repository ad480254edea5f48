// The parameter-change hook: stores a parameter in the response's shaping
// values or in the output stage's mirrors, and marks the impulse response
// stale when a shaping value really changed. It never computes anything
// itself; the next audio callback launches the job.

#include "plugin/ir_inputs.h"
#include "plugin/olvenna.h"

namespace olvenna {

void Olvenna::HandleParamChange(int index) {
  if (!IsParamIndex(index)) return;
  IPlugLock lock(*this);
  const double v = GetParam(index)->Value();
  if (StoreShapingParam(mShape, index, v)) mIrDirty = true;

  switch (index) {
    case kTimeDelay: mDelayMs = ParamToInt(v); break;
    case kPan: mPanDb = static_cast<float>(v); break;
    case kStereoHaas: mHaasMs = ParamToInt(v); break;
    case kMix: mMix = static_cast<float>(v); break;
    case kGain: mGainDb = static_cast<float>(v); break;
    case kStereoMidSide: mMidSide = static_cast<float>(v); break;
    case kStereoLrPhase: mLrPhase = static_cast<float>(v); break;
    default: break;  // shaping values are above; placeholders do nothing
  }
}

}  // namespace olvenna
