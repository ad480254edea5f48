#pragma once
// The parameters a VST3 host sees: the program change "Preset" (when the
// plug-in has presets), the host bypass "Bypass", then every plug-in
// parameter with its index as ID. The IDs of the first two are four-letter
// codes, far above any parameter index; hosts store them in projects, so
// they must never change. The functions are pure: [any-thread] (tags:
// framework/thread_contract.h).

#include <cmath>
#include <cstdint>
#include <string_view>

namespace olvenna {

inline constexpr std::uint32_t kVst3PresetParamId = 0x70727374;  // "prst"
inline constexpr std::uint32_t kVst3BypassParamId = 0x62706173;  // "bpas"
inline constexpr std::int32_t kVst3ProgramListId = 0x70727374;   // "prst"
inline constexpr std::int32_t kVst3RootUnitId = 0;

inline constexpr std::string_view kVst3PresetTitle = "Preset";
inline constexpr std::string_view kVst3BypassTitle = "Bypass";
inline constexpr std::string_view kVst3RootUnitName = "Root Unit";
inline constexpr std::string_view kVst3ProgramListName = "Factory Presets";
inline constexpr std::string_view kVst3Off = "off";
inline constexpr std::string_view kVst3On = "on";

// What a host parameter ID stands for.
struct Vst3HostParam {
  enum class Kind { kPreset, kBypass, kPlugin, kUnknown };
  Kind mKind = Kind::kUnknown;
  int mIndex = -1;  // the plug-in parameter index for kPlugin
};

// A list of `count` programs is addressed as VST3 hosts do: the "Preset"
// parameter has count − 1 steps and program k is the value k / (count − 1).
inline int Vst3PresetSteps(int count) { return count > 1 ? count - 1 : 0; }

// Program change value → preset index, rounded to the nearest program (a
// host that keeps automation in single precision sends k/(count − 1) a few
// ulps off). −1 for NaN or a value outside [0, 1].
inline int Vst3PresetFromNormalised(double value, int count) {
  if (!(value >= 0.0 && value <= 1.0) || count <= 0) return -1;  // also refuses NaN
  return static_cast<int>(std::lround(value * Vst3PresetSteps(count)));
}

inline double Vst3NormalisedFromPreset(int preset, int count) {
  const int steps = Vst3PresetSteps(count);
  return steps > 0 ? double(preset) / steps : 0.0;
}

}  // namespace olvenna
