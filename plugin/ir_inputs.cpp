#include "plugin/ir_inputs.h"

namespace olvenna {
namespace {
int Trunc(double v) { return static_cast<int>(v); }
}  // namespace

ParamValues DefaultParamValues() {
  ParamValues v{};
  for (int i = 0; i < kParamCount; ++i) v[size_t(i)] = ParamInfo(i).mDefault;
  return v;
}

OLVENNA_VOOM RoomFromParams(const ParamValues& v, int room) {
  OLVENNA_VOOM r;
  r.enabled = v[size_t(RoomEnableIndex(room))] != 0.0;
  r.size = Trunc(v[size_t(RoomSizeIndex(room))]);
  r.depth = Trunc(v[size_t(RoomDepthIndex(room))]);
  r.refl = static_cast<float>(v[size_t(RoomReflIndex(room))]);
  return r;
}

IrJobInputs IrInputsFromParams(const ParamValues& v, int sampleRate, int blockSize) {
  IrJobInputs in;
  in.renderFast = v[kRenderMode] != 0.0;
  in.normRms = v[kNormizationMode] != 0.0;
  in.sampleRate = sampleRate;
  in.blockSize = blockSize;
  for (int k = 0; k < kRoomCount; ++k) in.rooms[size_t(k)] = RoomFromParams(v, k);
  in.stretch = static_cast<float>(v[kTimeStretch]);
  in.linearity = static_cast<float>(v[kTimeLinearity]);
  in.attenuation = static_cast<float>(v[kTimeAttenuation]);
  in.lowDecay = static_cast<float>(v[kLowDecay]);
  in.highDecay = static_cast<float>(v[kHighDecay]);
  in.lowCutHz = Trunc(v[kLowCutFreq]);
  in.lowCutTaps = 10 * Trunc(v[kLowCutQuality]);
  in.reversePercent = static_cast<float>(v[kReversePercent]);
  in.t0Percent = static_cast<float>(v[kTimeT0Percent]);
  in.maxFftPow = Trunc(v[kMaxFftPow]);
  return in;
}

}  // namespace olvenna
