/*
 * Builds the parameter table once and hands out read-only views of it. BuildTable writes each spec
 * at its enum index through Double, Int and Bool, which fill in the implied fields and end in
 * MakeSpec; AddRooms does the room groups. Table keeps the result in a static, so ParamInfo,
 * AllParams and the "Max FFT Pow" menu read the same entries.
 */
#include "plugin/param_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace olvenna {

namespace {

using enum ParamEffect;

// The label is kept as a view, not a copy, so it must outlive the table; the callers here pass
// string literals, which do.
ParamSpec MakeSpec(std::string name, ParamKind kind, double min, double max, double def, double step,
                   std::string_view label, ParamEffect effect) {
  ParamSpec spec;
  spec.mName = std::move(name);
  spec.mKind = kind;
  spec.mMin = min;
  spec.mMax = max;
  spec.mDefault = def;
  spec.mStep = step;
  spec.mLabel = label;
  spec.mEffect = effect;
  return spec;
}

ParamSpec Double(std::string name, double min, double max, double def, double step, std::string_view label,
                 ParamEffect effect) {
  return MakeSpec(std::move(name), ParamKind::kDouble, min, max, def, step, label, effect);
}

// The step is fixed at 1.0, which is why the Int rows in BuildTable leave the step column blank.
ParamSpec Int(std::string name, double min, double max, double def, std::string_view label, ParamEffect effect) {
  return MakeSpec(std::move(name), ParamKind::kInt, min, max, def, 1.0, label, effect);
}

ParamSpec Bool(std::string name, bool def, std::string_view label, ParamEffect effect) {
  return MakeSpec(std::move(name), ParamKind::kBool, 0.0, 1.0, def ? 1.0 : 0.0, 1.0, label, effect);
}

// Room k takes the four indices from 11 + 4 * k, so room 2 fills 19 to 22. kRoomCount has to agree
// with the ParamIndex enum: a sixth room would start at 31, which is kDummyVar.
void AddRooms(std::array<ParamSpec, kParamCount>& t) {
  for (int k = 0; k < kRoomCount; ++k) {
    const std::string n = std::to_string(k);
    // Defaults by rule rather than by hand, so the five groups stay alike.
    t[RoomEnableIndex(k)] = Bool("Dimension " + n, k < 3, "Enable dimension", kIr);
    // Rooms 0 to 4 get sizes 10 to 14 and depths 5, 8, 11, 14 and 17; the min calls keep a default
    // inside its range if the rule is made steeper.
    t[RoomSizeIndex(k)] = Int("Size " + n, 3, 15, std::min(10 + k, 15), "Meters", kIrIfRoomOn);
    t[RoomDepthIndex(k)] = Int("Depth " + n, 0, 50, std::min(5 + 3 * k, 50), "Percent", kIrIfRoomOn);
    t[RoomReflIndex(k)] = Double("Refl. " + n, -6, -0.1, -0.5, 0.01, "dB", kIrIfRoomOn);
  }
}

std::array<ParamSpec, kParamCount> BuildTable() {
  std::array<ParamSpec, kParamCount> t;
  // A table laid out in columns:
  // clang-format off
  //                                 min     max    default step   label      effect
  t[kTimeDelay]      = Int(   "Time Delay",       0,   1000,     0,         "ms",       kNow);
  t[kTimeStretch]    = Double("Time Stretch",     0.25,   4,     1,   0.01, "x",        kIr);
  t[kTimeLinearity]  = Double("Time Linearity",  -3,      3,     0,   0.01, "p",        kIr);
  t[kPan]            = Double("Pan",             -30,    30,     0,   1,    "dB",       kNow);
  t[kStereoHaas]     = Int(   "Stereo Haas",     -50,    50,     0,         "ms",       kNow);
  t[kMix]            = Double("Mix",              0,      1,     1,   0.01, "fraction", kNow);
  t[kGain]           = Double("Gain",            -60,    60,     0,   1,    "dB",       kNow);
  t[kStereoMidSide]  = Double("Stereo Mid/Side", -1,      1,     0,   0.01, "width",    kNow);
  t[kStereoLrPhase]  = Double("Stereo Left/Right phase", -1, 1,  0,   0.01, "offset",   kNow);
  t[kHighDecay]      = Double("High Decay",       0,    720,   120,   1,    "dB/sec",   kIr);
  t[kLowDecay]       = Double("Low Decay",        0,    120,    12,   1,    "dB/sec",   kIr);
  AddRooms(t);
  t[kDummyVar]       = Double("Dummy var",        0,      1,     0,   0.1,  "none",     kUnused);
  t[kLowCutFreq]     = Int(   "Low Cut Freq.",    0,   1000,     0,         "Hz",       kIr);
  t[kLowCutQuality]  = Int(   "Low Cut Quality",  0,    100,    25,         "Q",        kIr);
  t[kReversePercent] = Double("Reverse Percent",  0,    100,     0,   0.1,  "%",        kIr);
  t[kTimeT0Percent]  = Double("Time T0 Percent",  0,   99.9,     0,   0.1,  "%",        kIr);
  t[kTimeAttenuation]= Double("Time Attenuation",-1,      1,     0,   0.01, "g",        kIr);
  t[kRenderMode]     = Int(   "Render Mode",      0,      1,     1,         "Method",   kNone);
  t[kNormizationMode]= Int(   "Normization Mode", 0,      1,     1,         "Method",   kIr);
  t[kMaxFftPow]      = Int(   "Max FFT Pow",      0,     12,     4,         "Power",    kIr);
  // clang-format on
  // Reserved slots keep the stored state layout stable for later additions;
  // they all carry the same name.
  for (int i = kFuturParam0; i <= kFuturParam5; ++i) {
    t[i] = Double("Future Param 0", 0, 1, 0, 0.1, "none", kUnused);
  }
  return t;
}

const std::array<ParamSpec, kParamCount>& Table() {
  // Initialising a function-local static is thread-safe: callers that arrive during the first
  // build wait for it to finish.
  static const std::array<ParamSpec, kParamCount> table = BuildTable();
  return table;
}

// Hosts must send [0, 1]; anything else is pulled back rather than trusted.
}  // namespace

// at() checks the range, and a negative index turns into a huge unsigned one, so -1 throws just as
// 46 does.
const ParamSpec& ParamInfo(int index) { return Table().at(index); }

std::span<const ParamSpec> AllParams() { return Table(); }

std::vector<std::string> ParamMenuEntries(int index) {
  switch (index) {
    // This list and the next are written by hand, so their length must match the 0 to 1 ranges in
    // BuildTable.
    case kRenderMode: return {"Low Mem", "Fast"};
    case kNormizationMode: return {"None", "RMS"};
    case kMaxFftPow: {
      std::vector<std::string> e;
      // Taken from the table with both ends included: 0 to 12 gives 13 entries, and a changed
      // range changes the menu with it.
      for (int i = int(ParamInfo(kMaxFftPow).mMin); i <= int(ParamInfo(kMaxFftPow).mMax); ++i)
        e.push_back(std::to_string(i) + " Blocks");
      return e;
    }
    default: return {};
  }
}

}  // namespace olvenna
