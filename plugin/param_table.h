#pragma once
// The 46 parameters of the plug-in. The index is a parameter's identity
// everywhere (host parameter ID, stored state, presets, editor controls, the
// parameter-change hook), so this order must never change: stored projects
// and presets depend on it.
//
// Values are always real units (not normalised). This is data only: the
// plug-in registers each entry as a framework parameter, which owns the
// normalised mapping, clamping and the host's value text.
//
// Threads (tags: framework/thread_contract.h): every function is
// [any-thread]; the table is built on the first call (the plug-in's
// construction), which allocates.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "synth/voom.h"

namespace olvenna {

enum ParamIndex : int {
  kTimeDelay = 0,
  kTimeStretch = 1,
  kTimeLinearity = 2,
  kPan = 3,
  kStereoHaas = 4,
  kMix = 5,
  kGain = 6,
  kStereoMidSide = 7,
  kStereoLrPhase = 8,
  kHighDecay = 9,
  kLowDecay = 10,
  // Five rooms of four parameters each: switch, size, depth, reflection.
  kDimension0 = 11,
  kSize0 = 12,
  kDepth0 = 13,
  kRefl0 = 14,
  kDimension1 = 15,
  kSize1 = 16,
  kDepth1 = 17,
  kRefl1 = 18,
  kDimension2 = 19,
  kSize2 = 20,
  kDepth2 = 21,
  kRefl2 = 22,
  kDimension3 = 23,
  kSize3 = 24,
  kDepth3 = 25,
  kRefl3 = 26,
  kDimension4 = 27,
  kSize4 = 28,
  kDepth4 = 29,
  kRefl4 = 30,
  kDummyVar = 31,
  kLowCutFreq = 32,
  kLowCutQuality = 33,
  kReversePercent = 34,
  kTimeT0Percent = 35,
  kTimeAttenuation = 36,
  kRenderMode = 37,
  kNormizationMode = 38,
  kMaxFftPow = 39,
  kFuturParam0 = 40,
  kFuturParam1 = 41,
  kFuturParam2 = 42,
  kFuturParam3 = 43,
  kFuturParam4 = 44,
  kFuturParam5 = 45,
};

inline constexpr int kParamCount = 46;

inline constexpr int kParamsPerRoom = 4;

// Position of a parameter inside its room's group of four.
enum RoomField : int { kRoomEnabled = 0, kRoomSize = 1, kRoomDepth = 2, kRoomRefl = 3 };

constexpr int RoomParamIndex(int room, RoomField field) { return kDimension0 + kParamsPerRoom * room + field; }
constexpr int RoomEnableIndex(int room) { return RoomParamIndex(room, kRoomEnabled); }
constexpr int RoomSizeIndex(int room) { return RoomParamIndex(room, kRoomSize); }
constexpr int RoomDepthIndex(int room) { return RoomParamIndex(room, kRoomDepth); }
constexpr int RoomReflIndex(int room) { return RoomParamIndex(room, kRoomRefl); }

constexpr bool IsParamIndex(int index) { return index >= 0 && index < kParamCount; }
constexpr bool IsRoomParam(int index) { return index >= kDimension0 && index <= kRefl4; }
// Only meaningful when IsRoomParam(index).
constexpr int RoomOfParam(int index) { return (index - kDimension0) / kParamsPerRoom; }
constexpr RoomField RoomFieldOfParam(int index) {
  return static_cast<RoomField>((index - kDimension0) % kParamsPerRoom);
}

enum class ParamKind { kDouble, kInt, kBool };

// What a change of the parameter does to the running plug-in.
enum class ParamEffect {
  kNow,         // read by the audio callback from the next block on
  kIr,          // the impulse response must be recomputed
  kIrIfRoomOn,  // recomputed only while the parameter's room is switched on
  kNone,        // stored; read by the next computation only ("Render Mode")
  kUnused,      // a placeholder kept for the stored state's layout
};

struct ParamSpec {
  std::string mName;  // at most 31 characters
  ParamKind mKind = ParamKind::kDouble;
  double mMin = 0.0;
  double mMax = 1.0;
  double mDefault = 0.0;
  double mStep = 0.0;
  std::string_view mLabel;  // unit label, at most 31 characters
  ParamEffect mEffect = ParamEffect::kNone;
};

// [any-thread] Throws std::out_of_range outside 0..45.
const ParamSpec& ParamInfo(int index);
// [any-thread]
std::span<const ParamSpec> AllParams();
// [any-thread, allocates] The entries of a parameter that is a menu ("Render
// Mode", "Normization Mode", "Max FFT Pow"), entry i standing for the value
// minimum + i; empty for every other parameter. The editor's menus and a
// host's list of the values show these texts.
std::vector<std::string> ParamMenuEntries(int index);

}  // namespace olvenna
