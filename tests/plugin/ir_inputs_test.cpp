// From parameter values to what the impulse-response job reads: each
// parameter moved alone changes exactly the input its row of the parameter
// table names, by the conversion the table documents (integers truncated
// toward zero, floats in single precision, modes as value ≠ 0, ten low-cut
// taps per "Low Cut Quality" step), and nothing else.

#include "plugin/ir_inputs.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using namespace olvenna;

namespace {

// Every field the job reads, named, for a message that says which differs.
std::string Differences(const IrJobInputs& a, const IrJobInputs& b) {
  // Stays empty when both inputs agree, so callers compare the result with "" and a failing check
  // prints the list of differing fields.
  std::ostringstream out;
  // Compares exactly, with no tolerance, so a float that was rounded differently counts as a
  // difference. The stream prints six significant digits by default, so two floats that differ
  // only in their last bits are reported with the same text on both sides.
  auto field = [&](const char* name, auto x, auto y) {
    if (!(x == y)) out << name << ": " << x << " vs " << y << "; ";
  };
  field("renderFast", a.renderFast, b.renderFast);
  field("normRms", a.normRms, b.normRms);
  field("sampleRate", a.sampleRate, b.sampleRate);
  field("blockSize", a.blockSize, b.blockSize);
  for (size_t k = 0; k < a.rooms.size(); ++k) {
    const std::string room = "room " + std::to_string(k) + " ";
    // The temporary string behind c_str() lives until the call returns, which is long enough
    // because field only streams the name.
    field((room + "enabled").c_str(), a.rooms[k].enabled, b.rooms[k].enabled);
    field((room + "size").c_str(), a.rooms[k].size, b.rooms[k].size);
    field((room + "depth").c_str(), a.rooms[k].depth, b.rooms[k].depth);
    field((room + "refl").c_str(), a.rooms[k].refl, b.rooms[k].refl);
  }
  field("stretch", a.stretch, b.stretch);
  field("linearity", a.linearity, b.linearity);
  field("attenuation", a.attenuation, b.attenuation);
  field("lowDecay", a.lowDecay, b.lowDecay);
  field("highDecay", a.highDecay, b.highDecay);
  field("lowCutHz", a.lowCutHz, b.lowCutHz);
  field("lowCutTaps", a.lowCutTaps, b.lowCutTaps);
  field("reversePercent", a.reversePercent, b.reversePercent);
  field("t0Percent", a.t0Percent, b.t0Percent);
  field("maxFftPow", a.maxFftPow, b.maxFftPow);
  return out.str();
}

// The defaults of the parameter table, written out as the job's inputs.
IrJobInputs TableDefaults(int rate, int block) {
  // Written by hand instead of taken from IrInputsFromParams, so a wrong conversion cannot appear
  // on both sides of the comparison.
  IrJobInputs in;
  in.renderFast = true;
  in.normRms = true;
  in.sampleRate = rate;
  in.blockSize = block;
  // Each row is enabled, size, depth, refl. Sizes rise by 1 and depths by 3 from room to room, so
  // values taken from the wrong room show up in the comparison.
  in.rooms = {{{true, 10, 5, -0.5f},
               {true, 11, 8, -0.5f},
               {true, 12, 11, -0.5f},
               {false, 13, 14, -0.5f},
               {false, 14, 17, -0.5f}}};
  in.stretch = 1.0f;
  in.linearity = 0.0f;
  in.attenuation = 0.0f;
  in.lowDecay = 12.0f;
  in.highDecay = 120.0f;
  in.lowCutHz = 0;
  // 25 quality steps at ten taps each.
  in.lowCutTaps = 250;
  in.reversePercent = 0.0f;
  in.t0Percent = 0.0f;
  in.maxFftPow = 4;
  return in;
}

struct MappingCase {
  int index;
  double value;
  // Runs on a copy of the default inputs; whatever it leaves alone must still equal the default.
  std::function<void(IrJobInputs&)> expect;  // the change to the defaults' inputs
};

}  // namespace

TEST(IrInputs, EachParameterChangesTheInputItNames) {
  constexpr int kRate = 96000, kBlock = 128;
  // For parameters the job must not see: every field is still compared, so a parameter that leaks
  // into the inputs fails its row.
  const auto none = [](IrJobInputs&) {};
  // The values are picked to tell conversions apart: 250.9 must give 250, where rounding would
  // give 251, and quality 7 must give 70 taps. Values such as -1.37 have no exact binary form, so
  // the expectation casts the double to float to match the exact comparison; 2.5 and 12.5 are
  // exact and need no cast.
  const MappingCase cases[] = {
      {kTimeDelay, 500, none},
      {kTimeStretch, 2.5, [](IrJobInputs& e) { e.stretch = 2.5f; }},
      {kTimeLinearity, -1.37, [](IrJobInputs& e) { e.linearity = float(-1.37); }},
      {kPan, 12, none},
      {kStereoHaas, -30, none},
      {kMix, 0.25, none},
      {kGain, -20, none},
      {kStereoMidSide, 0.5, none},
      {kStereoLrPhase, -0.5, none},
      {kHighDecay, 300, [](IrJobInputs& e) { e.highDecay = 300.0f; }},
      {kLowDecay, 40, [](IrJobInputs& e) { e.lowDecay = 40.0f; }},
      {RoomEnableIndex(0), 0, [](IrJobInputs& e) { e.rooms[0].enabled = false; }},
      {RoomEnableIndex(3), 1, [](IrJobInputs& e) { e.rooms[3].enabled = true; }},
      {RoomSizeIndex(1), 7, [](IrJobInputs& e) { e.rooms[1].size = 7; }},
      {RoomDepthIndex(2), 33, [](IrJobInputs& e) { e.rooms[2].depth = 33; }},
      {RoomReflIndex(4), -2.47, [](IrJobInputs& e) { e.rooms[4].refl = float(-2.47); }},  // stored while off
      {kDummyVar, 0.7, none},
      {kLowCutFreq, 250.9, [](IrJobInputs& e) { e.lowCutHz = 250; }},
      {kLowCutQuality, 7, [](IrJobInputs& e) { e.lowCutTaps = 70; }},
      {kLowCutQuality, 0, [](IrJobInputs& e) { e.lowCutTaps = 0; }},
      {kReversePercent, 12.5, [](IrJobInputs& e) { e.reversePercent = 12.5f; }},
      {kTimeT0Percent, 3.3, [](IrJobInputs& e) { e.t0Percent = float(3.3); }},
      {kTimeAttenuation, 0.4, [](IrJobInputs& e) { e.attenuation = float(0.4); }},
      {kRenderMode, 0, [](IrJobInputs& e) { e.renderFast = false; }},
      {kNormizationMode, 0, [](IrJobInputs& e) { e.normRms = false; }},
      {kMaxFftPow, 9, [](IrJobInputs& e) { e.maxFftPow = 9; }},
      {kFuturParam0, 1, none},
      {kFuturParam5, 1, none},
  };
  const IrJobInputs defaults = TableDefaults(kRate, kBlock);
  // Checks the baseline first. A wrong default fails here and again in each case that does not
  // overwrite that field.
  EXPECT_EQ(Differences(IrInputsFromParams(DefaultParamValues(), kRate, kBlock), defaults), "");
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << ParamInfo(c.index).mName << " = " << c.value);
    // Starts from fresh defaults in each round, so one case's change never carries into the next.
    ParamValues values = DefaultParamValues();
    values[size_t(c.index)] = c.value;
    IrJobInputs want = defaults;
    c.expect(want);
    // The produced inputs go first, so a message reads as produced value vs expected value.
    EXPECT_EQ(Differences(IrInputsFromParams(values, kRate, kBlock), want), "");
  }
}
