// The parameter-change hook: stores a parameter in the response's shaping
// values or in the output stage's mirrors. It never computes anything: the
// next launch compares the shaping values with the newest response (so a
// value that changes nothing the response depends on starts nothing), and
// the output stage reads its mirrors for the next block. Real-time safe: it
// runs at the start of the audio callback.

#include "plugin/ir_inputs.h"
#include "plugin/olvenna.h"

namespace olvenna {

void Olvenna::HandleParamChange(int index, double v) {
  if (!IsParamIndex(index)) return;
  StoreShapingParam(mShape, index, v);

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
