// The parameter-change hook: copies a parameter into its typed mirror and
// marks the impulse response stale when a shaping value really changed. It
// never computes anything itself; the next audio callback launches the job.

#include <cmath>

#include "plugin/olvenna.h"

namespace olvenna {
namespace {

// Integers truncate toward zero; a value beyond int's range saturates rather
// than being undefined.
int32_t Trunc(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// Stores `value` and reports whether it differs (a NaN always differs).
bool Store(float& member, double value) {
  const float f = static_cast<float>(value);
  const bool changed = !(f == member);
  member = f;
  return changed;
}
bool Store(int32_t& member, int32_t value) {
  const bool changed = value != member;
  member = value;
  return changed;
}
bool Store(bool& member, bool value) {
  const bool changed = value != member;
  member = value;
  return changed;
}

}  // namespace

void Olvenna::HandleParamChange(int index) {
  if (!IsParamIndex(index)) return;
  IPlugLock lock(*this);
  const double v = GetParam(index)->Value();
  bool stale = false;

  if (IsRoomParam(index)) {
    OLVENNA_VOOM& room = mRooms[size_t(RoomOfParam(index))];
    switch (RoomFieldOfParam(index)) {
      case kRoomEnabled:
        stale = Store(room.enabled, v != 0.0);
        break;
      case kRoomSize:
        stale = Store(room.size, Trunc(v)) && room.enabled;
        break;
      case kRoomDepth:
        stale = Store(room.depth, Trunc(v)) && room.enabled;
        break;
      case kRoomRefl:
        stale = Store(room.refl, v) && room.enabled;
        break;
    }
    mIrDirty = mIrDirty || stale;
    return;
  }

  switch (index) {
    case kTimeDelay: mDelayMs = Trunc(v); break;
    case kTimeStretch: stale = Store(mStretch, v); break;
    case kTimeLinearity: stale = Store(mLinearity, v); break;
    case kPan: mPanDb = static_cast<float>(v); break;
    case kStereoHaas: mHaasMs = Trunc(v); break;
    case kMix: mMix = static_cast<float>(v); break;
    case kGain: mGainDb = static_cast<float>(v); break;
    case kStereoMidSide: mMidSide = static_cast<float>(v); break;
    case kStereoLrPhase: mLrPhase = static_cast<float>(v); break;
    case kHighDecay: stale = Store(mHighDecay, v); break;
    case kLowDecay: stale = Store(mLowDecay, v); break;
    case kLowCutFreq: stale = Store(mLowCutHz, Trunc(v)); break;
    case kLowCutQuality: stale = Store(mLowCutTaps, 10 * Trunc(v)); break;
    case kReversePercent: stale = Store(mReversePercent, v); break;
    case kTimeT0Percent: stale = Store(mT0Percent, v); break;
    case kTimeAttenuation: stale = Store(mAttenuation, v); break;
    case kRenderMode: mRenderFast = v != 0.0; break;
    case kNormizationMode: stale = Store(mNormRms, v != 0.0); break;
    case kMaxFftPow: stale = Store(mMaxFftPow, Trunc(v)); break;
    default: break;  // "Dummy var" and the reserved parameters do nothing
  }
  mIrDirty = mIrDirty || stale;
}

}  // namespace olvenna
