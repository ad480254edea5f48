/*
 * Turns parameter values into the fields an impulse-response job reads, and tells whether two sets
 * of fields call for the same response. StoreShapingParam passes a value to StoreField, which
 * picks the field and lets a Store overload write it and report a change; the effect column then
 * decides whether that change counts. IrInputsFromParams sends a complete set down the same path,
 * so single changes and full reads convert alike.
 */
#include "plugin/ir_inputs.h"

namespace olvenna {
namespace {

// Stores `value` and reports whether it differs (a NaN always differs).
bool Store(float& member, double value) {
  const float f = static_cast<float>(value);
  // Compared after narrowing, so a double that rounds to the float already held is no change.
  const bool changed = !(f == member);
  member = f;
  return changed;
}
bool Store(int& member, int value) {
  const bool changed = value != member;
  member = value;
  return changed;
}
bool Store(bool& member, bool value) {
  const bool changed = value != member;
  member = value;
  return changed;
}

bool StoreRoomField(OLVENNA_VOOM& room, RoomField field, double v) {
  switch (field) {
    case kRoomEnabled: return Store(room.enabled, v != 0.0);
    case kRoomSize: return Store(room.size, ParamToInt(v));
    case kRoomDepth: return Store(room.depth, ParamToInt(v));
    case kRoomRefl: return Store(room.refl, v);
  }
  return false;
}

// Returns whether the field changed.
bool StoreField(IrJobInputs& in, int index, double v) {
  if (IsRoomParam(index)) return StoreRoomField(in.rooms[size_t(RoomOfParam(index))], RoomFieldOfParam(index), v);
  switch (index) {
    case kTimeStretch: return Store(in.stretch, v);
    case kTimeLinearity: return Store(in.linearity, v);
    case kHighDecay: return Store(in.highDecay, v);
    case kLowDecay: return Store(in.lowDecay, v);
    case kLowCutFreq: return Store(in.lowCutHz, ParamToInt(v));
    // Truncation comes before the multiplication: 3.7 gives 30 taps, not 37.
    case kLowCutQuality: return Store(in.lowCutTaps, 10 * ParamToInt(v));
    case kReversePercent: return Store(in.reversePercent, v);
    case kTimeT0Percent: return Store(in.t0Percent, v);
    case kTimeAttenuation: return Store(in.attenuation, v);
    case kRenderMode: return Store(in.renderFast, v != 0.0);
    case kNormizationMode: return Store(in.normRms, v != 0.0);
    case kMaxFftPow: return Store(in.maxFftPow, ParamToInt(v));
    default: return false;
  }
}

}  // namespace

ParamValues DefaultParamValues() {
  ParamValues v{};
  for (int i = 0; i < kParamCount; ++i) v[size_t(i)] = ParamInfo(i).mDefault;
  return v;
}

int32_t ParamToInt(double v) {
  // The negated test also catches NaN, which fails every comparison; v != v then separates it from
  // values at or below the int32 minimum. Both range checks must precede the cast, which is
  // undefined for a value that does not fit.
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

bool StoreShapingParam(IrJobInputs& in, int index, double value) {
  if (!IsParamIndex(index)) return false;
  // Stored before the effect is looked at: a size changed while its room is off returns false, yet
  // is in place once the room is switched on.
  const bool changed = StoreField(in, index, value);
  switch (ParamInfo(index).mEffect) {
    case ParamEffect::kIr: return changed;
    // Picks the room from the index, so the table may give this effect to room parameters only.
    case ParamEffect::kIrIfRoomOn: return changed && in.rooms[size_t(RoomOfParam(index))].enabled;
    default: return false;
  }
}

IrJobInputs IrInputsFromParams(const ParamValues& v, int sampleRate, int blockSize) {
  IrJobInputs in;
  in.sampleRate = sampleRate;
  in.blockSize = blockSize;
  for (int i = 0; i < kParamCount; ++i) StoreShapingParam(in, i, v[size_t(i)]);
  return in;
}

namespace {

bool SameRoom(const OLVENNA_VOOM& a, const OLVENNA_VOOM& b) {
  if (a.enabled != b.enabled) return false;
  // The flags are equal here, so testing one covers both rooms: two rooms that are off match even
  // with sizes 10 and 20.
  return !a.enabled || (a.size == b.size && a.depth == b.depth && a.refl == b.refl);
}

}  // namespace

bool SameResponse(const IrJobInputs& a, const IrJobInputs& b) {
  for (size_t k = 0; k < a.rooms.size(); ++k)
    if (!SameRoom(a.rooms[k], b.rooms[k])) return false;
  return a.normRms == b.normRms && a.sampleRate == b.sampleRate && a.blockSize == b.blockSize &&
         a.stretch == b.stretch && a.linearity == b.linearity && a.attenuation == b.attenuation &&
         a.lowDecay == b.lowDecay && a.highDecay == b.highDecay && a.lowCutHz == b.lowCutHz &&
         a.lowCutTaps == b.lowCutTaps && a.reversePercent == b.reversePercent && a.t0Percent == b.t0Percent &&
         a.maxFftPow == b.maxFftPow;
}

}  // namespace olvenna
