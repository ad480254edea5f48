/*
 * Checks the static parameter table first, then the parameters a live plug-in object registers
 * from it. The table tests read rows through ParamInfo and compare them with general rules, with
 * literal rows and with the index arithmetic of the room groups. The fixture tests treat the table
 * as the expected side and compare name, range, default, step and kind with what the registered
 * object reports. They then exercise its conversions between normalised and real values, its
 * clamping and its text. One plug-in instance serves the whole fixture, so a test that changed a
 * value would disturb the check that values equal their defaults.
 */
#include "plugin/param_table.h"

#include "plugin/olvenna.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace olvenna {
namespace {

// Fed in as a normalised value; the mapping is expected to answer with the parameter's default,
// such as 1 for kTimeStretch and 10 for kSize0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ParamTable, EveryEntryIsWellFormed) {
  // Fatal on purpose: the loop indexes AllParams() up to kParamCount, which would run past the end
  // of a shorter table.
  ASSERT_EQ(AllParams().size(), static_cast<size_t>(kParamCount));
  for (int i = 0; i < kParamCount; ++i) {
    const ParamSpec& p = ParamInfo(i);
    SCOPED_TRACE(std::to_string(i) + " " + p.mName);
    // Compares addresses, so ParamInfo must return a reference into the table itself, not to an
    // equal copy.
    EXPECT_EQ(&p, &AllParams()[i]);
    EXPECT_FALSE(p.mName.empty());
    EXPECT_LT(p.mName.size(), 32u);
    EXPECT_FALSE(p.mLabel.empty());
    EXPECT_LT(p.mLabel.size(), 32u);
    // At least one whole step must fit in the range; a bool meets this with equality, 1 >= 0 + 1.
    EXPECT_GE(p.mMax, p.mMin + p.mStep);
    EXPECT_GE(p.mDefault, p.mMin);
    EXPECT_LE(p.mDefault, p.mMax);
    if (p.mKind == ParamKind::kDouble) continue;
    // Integer parameters must have an integral grid or rounding to the step
    // would produce values the mirrors truncate differently.
    EXPECT_EQ(p.mStep, 1.0);
    EXPECT_EQ(p.mMin, std::trunc(p.mMin));
    EXPECT_EQ(p.mMax, std::trunc(p.mMax));
    EXPECT_EQ(p.mDefault, std::trunc(p.mDefault));
    if (p.mKind == ParamKind::kBool) {
      EXPECT_EQ(p.mMin, 0.0);
      EXPECT_EQ(p.mMax, 1.0);
    }
  }
  // Both neighbours of the valid range 0 to kParamCount - 1 must throw rather than read outside
  // the table.
  EXPECT_THROW(ParamInfo(-1), std::out_of_range);
  EXPECT_THROW(ParamInfo(kParamCount), std::out_of_range);
}

TEST(ParamTable, SelectedRowsMatchTheProductTable) {
  using K = ParamKind;
  using E = ParamEffect;
  struct Row {
    int index;
    const char* name;
    K kind;
    double min, max, def, step;
    const char* label;
    E effect;
  };
  // Room rows use plain numbers, independent of the index helpers: a group starts at 11 + 4k, so
  // 28 is the second field of room 4.
  const Row rows[] = {
      {kTimeDelay, "Time Delay", K::kInt, 0, 1000, 0, 1, "ms", E::kNow},
      {kTimeStretch, "Time Stretch", K::kDouble, 0.25, 4, 1, 0.01, "x", E::kIr},
      {kPan, "Pan", K::kDouble, -30, 30, 0, 1, "dB", E::kNow},
      {kStereoHaas, "Stereo Haas", K::kInt, -50, 50, 0, 1, "ms", E::kNow},
      {kMix, "Mix", K::kDouble, 0, 1, 1, 0.01, "fraction", E::kNow},
      {kStereoLrPhase, "Stereo Left/Right phase", K::kDouble, -1, 1, 0, 0.01, "offset", E::kNow},
      {kHighDecay, "High Decay", K::kDouble, 0, 720, 120, 1, "dB/sec", E::kIr},
      {kLowDecay, "Low Decay", K::kDouble, 0, 120, 12, 1, "dB/sec", E::kIr},
      {11, "Dimension 0", K::kBool, 0, 1, 1, 1, "Enable dimension", E::kIr},
      {12, "Size 0", K::kInt, 3, 15, 10, 1, "Meters", E::kIrIfRoomOn},
      {13, "Depth 0", K::kInt, 0, 50, 5, 1, "Percent", E::kIrIfRoomOn},
      {14, "Refl. 0", K::kDouble, -6, -0.1, -0.5, 0.01, "dB", E::kIrIfRoomOn},
      {19, "Dimension 2", K::kBool, 0, 1, 1, 1, "Enable dimension", E::kIr},
      {23, "Dimension 3", K::kBool, 0, 1, 0, 1, "Enable dimension", E::kIr},
      {27, "Dimension 4", K::kBool, 0, 1, 0, 1, "Enable dimension", E::kIr},
      {28, "Size 4", K::kInt, 3, 15, 14, 1, "Meters", E::kIrIfRoomOn},
      {29, "Depth 4", K::kInt, 0, 50, 17, 1, "Percent", E::kIrIfRoomOn},
      {30, "Refl. 4", K::kDouble, -6, -0.1, -0.5, 0.01, "dB", E::kIrIfRoomOn},
      {kDummyVar, "Dummy var", K::kDouble, 0, 1, 0, 0.1, "none", E::kUnused},
      {kLowCutQuality, "Low Cut Quality", K::kInt, 0, 100, 25, 1, "Q", E::kIr},
      {kTimeT0Percent, "Time T0 Percent", K::kDouble, 0, 99.9, 0, 0.1, "%", E::kIr},
      {kTimeAttenuation, "Time Attenuation", K::kDouble, -1, 1, 0, 0.01, "g", E::kIr},
      {kRenderMode, "Render Mode", K::kInt, 0, 1, 1, 1, "Method", E::kNone},
      {kNormizationMode, "Normization Mode", K::kInt, 0, 1, 1, 1, "Method", E::kIr},
      {kMaxFftPow, "Max FFT Pow", K::kInt, 0, 12, 4, 1, "Power", E::kIr},
      {kFuturParam0, "Future Param 0", K::kDouble, 0, 1, 0, 0.1, "none", E::kUnused},
      {kFuturParam5, "Future Param 0", K::kDouble, 0, 1, 0, 0.1, "none", E::kUnused},
  };
  for (const Row& r : rows) {
    const ParamSpec& p = ParamInfo(r.index);
    SCOPED_TRACE(r.name);
    EXPECT_EQ(p.mName, r.name);
    EXPECT_EQ(p.mKind, r.kind);
    EXPECT_EQ(p.mMin, r.min);
    EXPECT_EQ(p.mMax, r.max);
    EXPECT_EQ(p.mDefault, r.def);
    EXPECT_EQ(p.mStep, r.step);
    EXPECT_EQ(p.mLabel, r.label);
    EXPECT_EQ(p.mEffect, r.effect);
  }
  // Pins the numeric index, which the row comparison cannot do because it looks the row up by the
  // same constant.
  EXPECT_EQ(kFuturParam5, 45);
}

TEST(ParamTable, RoomGroupsFollowTheirRules) {
  // Defaults grow with the room number: size is 10 + k and depth is 5 + 3k.
  const int sizes[kRoomCount] = {10, 11, 12, 13, 14};
  const int depths[kRoomCount] = {5, 8, 11, 14, 17};
  for (int k = 0; k < kRoomCount; ++k) {
    const std::string n = std::to_string(k);
    // Checking the first and last index of each group fixes its span of four; the name checks
    // below place size and depth between them.
    EXPECT_EQ(RoomEnableIndex(k), 11 + 4 * k);
    EXPECT_EQ(RoomReflIndex(k), 14 + 4 * k);
    EXPECT_EQ(ParamInfo(RoomEnableIndex(k)).mName, "Dimension " + n);
    EXPECT_EQ(ParamInfo(RoomSizeIndex(k)).mName, "Size " + n);
    EXPECT_EQ(ParamInfo(RoomDepthIndex(k)).mName, "Depth " + n);
    EXPECT_EQ(ParamInfo(RoomReflIndex(k)).mName, "Refl. " + n);
    // Rooms 0 to 2 start enabled, 3 and 4 disabled.
    EXPECT_EQ(ParamInfo(RoomEnableIndex(k)).mDefault, k < 3 ? 1.0 : 0.0);
    EXPECT_EQ(ParamInfo(RoomSizeIndex(k)).mDefault, sizes[k]);
    EXPECT_EQ(ParamInfo(RoomDepthIndex(k)).mDefault, depths[k]);
    EXPECT_EQ(ParamInfo(RoomReflIndex(k)).mDefault, -0.5);
  }
  // The reverse lookup used by the parameter-change hook.
  for (int index = 0; index < kParamCount; ++index) {
    // Five groups of four fields fill 11 to 30 without gaps.
    const bool room = index >= 11 && index <= 30;
    // Stops at the first disagreement, before an index is decoded as a room field when it may not
    // be one.
    ASSERT_EQ(IsRoomParam(index), room) << index;
    if (!room) continue;
    const int k = RoomOfParam(index);
    EXPECT_EQ(RoomParamIndex(k, RoomFieldOfParam(index)), index);
  }
  // The round trip above would also pass if both lookups shared a compensating mistake, so one
  // index is pinned by hand: 25 = 11 + 4 * 3 + 2, offset 2 being depth.
  EXPECT_EQ(RoomOfParam(25), 3);
  EXPECT_EQ(RoomFieldOfParam(25), kRoomDepth);
}

// The mappings below are those of the parameters as the plug-in registers
// them with the framework, i.e. what a host sees.
class RegisteredParams : public testing::Test {
 protected:
  // Runs once before the first test of the fixture, so the tests share this object instead of each
  // building one.
  static void SetUpTestSuite() { sPlug = new Olvenna(); }
  static void TearDownTestSuite() {
    delete sPlug;
    sPlug = nullptr;
  }
  // Hands out a const reference, which keeps tests from setting values on the shared object by
  // accident.
  static const IParam& P(int index) { return *sPlug->GetParam(index); }
  static Olvenna* sPlug;
};
Olvenna* RegisteredParams::sPlug = nullptr;

TEST_F(RegisteredParams, MatchTheTable) {
  for (int i = 0; i < kParamCount; ++i) {
    const ParamSpec& s = ParamInfo(i);
    const IParam& p = P(i);
    SCOPED_TRACE(s.mName);
    EXPECT_EQ(p.GetName(), s.mName);
    EXPECT_EQ(p.GetLabel(), s.mLabel);
    EXPECT_EQ(p.GetMin(), s.mMin);
    EXPECT_EQ(p.GetMax(), s.mMax);
    EXPECT_EQ(p.GetDefault(), s.mDefault);
    // Holds only while nothing has altered the shared instance since construction.
    EXPECT_EQ(p.Value(), s.mDefault);
    EXPECT_EQ(p.GetStep(), s.mStep);
    EXPECT_EQ(p.IsInteger(), s.mKind != ParamKind::kDouble);
    // Display texts belong to bools alone; an int with range 0 to 1, such as kRenderMode, has
    // none.
    EXPECT_EQ(p.NDisplayTexts() > 0, s.mKind == ParamKind::kBool);
  }
  EXPECT_EQ(P(kDimension2).DisplayText(0), "off");
  EXPECT_EQ(P(kDimension2).DisplayText(1), "on");
}

// A step of 0.01 gives 2 decimals, 0.1 gives 1 and 1 gives 0, even for a double kind such as
// kHighDecay.
TEST_F(RegisteredParams, DisplayPrecisionCountsDecimalsOfTheStep) {
  EXPECT_EQ(P(kTimeStretch).GetPrecision(), 2);
  EXPECT_EQ(P(kReversePercent).GetPrecision(), 1);
  EXPECT_EQ(P(kHighDecay).GetPrecision(), 0);
  EXPECT_EQ(P(kRefl2).GetPrecision(), 2);
  EXPECT_EQ(P(kMix).GetPrecision(), 2);
  EXPECT_EQ(P(kDummyVar).GetPrecision(), 1);
}

// The expected value is min + u * (max - min), rounded to a whole number for int and bool only.
// kTimeStretch at 0.5 gives 0.25 + 0.5 * 3.75 = 2.125, not snapped to its 0.01 step, while
// kMaxFftPow at 0.46 gives 5.52 and becomes 6.
TEST_F(RegisteredParams, NormalisedToRealRoundsOnlyIntegerKinds) {
  const struct {
    int index;
    double u;
    double value;
  } cases[] = {
      {kMaxFftPow, 0.5, 6},
      {kTimeStretch, 0.5, 2.125},
      {kMaxFftPow, 0.46, 6},
      {kMaxFftPow, 0.54, 6},
      {kTimeDelay, 0.0004, 0},
      {kTimeDelay, 0.0006, 1},
      {kStereoHaas, 0.496, 0},
      {kStereoHaas, 0.494, -1},  // -0.6 rounds down, not toward zero
      {kDimension3, 0.3, 0},
      {kDimension3, 0.7, 1},
      {kSize2, 0.0, 3},
      {kSize2, 1.0, 15},
      {kHighDecay, 0.9999, 719.928},
      {kPan, 0.51, 0.6},
      {kRefl1, 0.0, -6},
      {kRefl1, 1.0, -0.1},
      // Out of the host contract: pulled back to the ends.
      {kGain, -0.5, -60},
      {kGain, 1.5, 60},
      {kTimeStretch, kNaN, 1},
      {kSize0, kNaN, 10},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(P(c.index).FromNormalised(c.u), c.value, 1e-9) << ParamInfo(c.index).mName << " u=" << c.u;
  }
  // The ends land exactly inside the range, also where min + (max - min)
  // does not give max back in binary.
  for (int i = 0; i < kParamCount; ++i) {
    const IParam& p = P(i);
    EXPECT_EQ(p.FromNormalised(0.0), p.GetMin()) << p.GetName();
    // The top may fall short of the maximum by a rounding error but must not exceed it.
    const double top = p.FromNormalised(1.0);
    EXPECT_LE(top, p.GetMax()) << p.GetName();
    EXPECT_NEAR(top, p.GetMax(), 1e-12) << p.GetName();
  }
}

// The inverse is (value - min) / (max - min): for kTimeStretch, (1 - 0.25) / 3.75 = 0.2. Values
// beyond the range give exactly 0 or 1.
TEST_F(RegisteredParams, RealToNormalisedInvertsTheMapping) {
  EXPECT_DOUBLE_EQ(P(kTimeStretch).ToNormalised(1.0), 0.2);
  EXPECT_DOUBLE_EQ(P(kMaxFftPow).ToNormalised(4.0), 4.0 / 12.0);
  EXPECT_DOUBLE_EQ(P(kRefl0).ToNormalised(-0.5), 5.5 / 5.9);
  EXPECT_EQ(P(kMaxFftPow).ToNormalised(99.0), 1.0);
  EXPECT_EQ(P(kGain).ToNormalised(-1e9), 0.0);
  for (int i = 0; i < kParamCount; ++i) {
    const IParam& p = P(i);
    SCOPED_TRACE(p.GetName());
    if (!p.IsInteger()) {
      // Doubles are not rounded on the way back, so a tiny arithmetic error is allowed here,
      // whereas integer kinds must return exactly.
      for (double u : {0.0, 0.2, 0.5, 0.75, 1.0}) EXPECT_NEAR(p.ToNormalised(p.FromNormalised(u)), u, 1e-12);
    } else {
      // Every integral value must survive a trip through the host.
      for (double v = p.GetMin(); v <= p.GetMax(); v += 1.0) EXPECT_EQ(p.FromNormalised(p.ToNormalised(v)), v);
    }
  }
}

// Clamping only limits: 3.3 comes back unchanged, and a value beyond an end, infinity included,
// becomes exactly that end.
TEST_F(RegisteredParams, ClampToRange) {
  const struct {
    int index;
    double in;
    double out;
  } cases[] = {
      {kMaxFftPow, 99, 12},
      {kMaxFftPow, -3, 0},
      {kRefl3, 0, -0.1},
      {kRefl3, -100, -6},
      {kTimeStretch, 3.3, 3.3},
      {kTimeT0Percent, 100, 99.9},
      {kGain, std::numeric_limits<double>::infinity(), 60},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P(c.index).Clamp(c.in), c.out) << ParamInfo(c.index).mName << " " << c.in;
  }
}

// The text follows the value that u would set, printed with the parameter's display precision. For
// kPan, 0.49 means -30 + 0.49 * 60 = -0.6 and prints as -1. The casts through float imitate a host
// that carries normalised values in single precision.
TEST_F(RegisteredParams, ValueTextForTheHost) {
  const struct {
    int index;
    double u;
    const char* text;
  } cases[] = {
      {kHighDecay, 0.9999, "720"},                      // 719.93, applied as it is: shown rounded
      {kHighDecay, double(float(83.0 / 720.0)), "83"},  // single precision: 82.99999
      {kGain, double(float(75.67 / 120.0)), "16"},      // 15.67 dB
      {kMix, 0.5, "0.50"},
      {kDimension0, 1.0, "on"},
      {kDimension0, 0.0, "off"},
      {kDimension0, 0.7, "on"},                             // the value 0.7 sets: 1
      {RoomSizeIndex(0), double(float(7.0 / 12.0)), "10"},  // single precision: 9.99999976 sets 10
      {kTimeStretch, 0.2, "1.00"},
      {kReversePercent, 0.5, "50.0"},
      {kRefl2, 0.0, "-6.00"},
      {kRefl2, 1.0, "-0.10"},
      {kGain, 0.0, "-60"},
      {kPan, 0.49, "-1"},  // -0.6
      {kPan, 0.495, "0"},  // -0.3: no sign
      {kPan, 0.51, "1"},
      {kStereoHaas, 0.0, "-50"},
      {kMaxFftPow, 0.5, "6"},
      {kRenderMode, 1.0, "1"},     // an int, not a switch: no texts
      {kLowCutFreq, 2.0, "1000"},  // out of contract: clamped
      {kTimeStretch, kNaN, "1.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P(c.index).ValueText(c.u), c.text) << ParamInfo(c.index).mName << " u=" << c.u;
  }
}

}  // namespace
}  // namespace olvenna
