#include "framework/iparam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace olvenna {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A few parameters of every kind, shaped like the product's.
struct Params {
  IParam fftPow, stretch, highDecay, mix, room, haas, refl, pan, menu;
  Params() {
    fftPow.InitInt("Max FFT Pow", 4, 0, 12, "Power");
    stretch.InitDouble("Time Stretch", 1, 0.25, 4, 0.01, "x");
    highDecay.InitDouble("High Decay", 120, 0, 720, 1, "dB/sec");
    mix.InitDouble("Mix", 1, 0, 1, 0.01, "fraction");
    room.InitBool("Dimension 0", true, "Enable dimension");
    haas.InitInt("Stereo Haas", 0, -50, 50, "ms");
    refl.InitDouble("Refl. 0", -0.5, -6, -0.1, 0.01, "dB");
    pan.InitDouble("Pan", 0, -30, 30, 1, "dB");
    menu.InitInt("Mode", 1, 0, 2, "Method");
    menu.SetDisplayText(0, "None");
    menu.SetDisplayText(2, "Both");
  }
};

TEST(IParam, InitDescribesTheParameter) {
  Params p;
  EXPECT_EQ(p.stretch.GetKind(), IParam::Kind::kDouble);
  EXPECT_EQ(p.stretch.GetName(), "Time Stretch");
  EXPECT_EQ(p.stretch.GetLabel(), "x");
  EXPECT_EQ(p.stretch.GetMin(), 0.25);
  EXPECT_EQ(p.stretch.GetMax(), 4.0);
  EXPECT_EQ(p.stretch.GetDefault(), 1.0);
  EXPECT_EQ(p.stretch.Value(), 1.0);
  EXPECT_EQ(p.stretch.GetPrecision(), 2);

  EXPECT_EQ(p.fftPow.GetKind(), IParam::Kind::kInt);
  EXPECT_EQ(p.fftPow.GetStep(), 1.0);
  EXPECT_EQ(p.fftPow.GetPrecision(), 0);
  EXPECT_EQ(p.fftPow.Value(), 4.0);
  EXPECT_EQ(p.fftPow.NDisplayTexts(), 0);

  EXPECT_EQ(p.room.GetKind(), IParam::Kind::kBool);
  EXPECT_EQ(p.room.GetMin(), 0.0);
  EXPECT_EQ(p.room.GetMax(), 1.0);
  EXPECT_EQ(p.room.Value(), 1.0);
  EXPECT_EQ(p.room.DisplayText(0), "off");
  EXPECT_EQ(p.room.DisplayText(1), "on");
  EXPECT_TRUE(p.room.DisplayText(2).empty());

  // Names and labels are cut to what hosts can show.
  IParam longName;
  longName.InitDouble(std::string(40, 'n'), 0, 0, 1, 0.1, std::string(35, 'l'));
  EXPECT_EQ(longName.GetName(), std::string(31, 'n'));
  EXPECT_EQ(longName.GetLabel(), std::string(31, 'l'));
}

TEST(IParam, MaximumIsRaisedToOneStepAboveTheMinimum) {
  const struct {
    double min, max, step, expectedMax;
  } cases[] = {
      {0, 1, 0.5, 1},      // wide enough
      {0, 1, 1, 1},        // exactly one step: already min + step
      {2, 2, 0.25, 2.25},  // empty range
      {5, 2, 1, 6},        // inverted range
  };
  for (const auto& c : cases) {
    IParam p;
    p.InitDouble("x", c.min, c.min, c.max, c.step);
    EXPECT_EQ(p.GetMax(), c.expectedMax) << c.min << ".." << c.max << " step " << c.step;
  }
}

TEST(IParam, PrecisionCountsDecimalsOfTheStep) {
  const struct {
    double step;
    int digits;
  } cases[] = {
      {1, 0}, {2, 0}, {0.1, 1}, {0.5, 1}, {0.01, 2}, {0.25, 2}, {0.07, 2}, {0.001, 3}, {1e-9, 6},  // capped
  };
  for (const auto& c : cases) EXPECT_EQ(IParam::PrecisionOfStep(c.step), c.digits) << c.step;
}

TEST(IParam, NormalisedToRealRoundsOnlyIntegerKinds) {
  Params p;
  const struct {
    const IParam* param;
    double u;
    double value;
  } cases[] = {
      {&p.fftPow, 0.5, 6},   {&p.stretch, 0.5, 2.125}, {&p.fftPow, 0.46, 6},
      {&p.fftPow, 0.54, 6},                        // 5.52 and 6.48
      {&p.haas, 0.494, -1},  {&p.haas, 0.496, 0},  // -0.6 rounds to -1, -0.4 to 0
      {&p.room, 0.3, 0},     {&p.room, 0.7, 1},        {&p.highDecay, 0.9999, 719.928},
      {&p.pan, 0.51, 0.6},  // a double with step 1 is still not rounded
      {&p.refl, 0.0, -6},    {&p.refl, 1.0, -0.1},     {&p.stretch, -0.5, 0.25},
      {&p.stretch, 1.5, 4},                         // out of [0, 1]: nearest end
      {&p.stretch, kNaN, 1}, {&p.fftPow, kNaN, 4},  // NaN: the default
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.param->FromNormalised(c.u), c.value, 1e-9) << c.param->GetName() << " u=" << c.u;
  }
}

TEST(IParam, RealToNormalisedInvertsTheMapping) {
  Params p;
  EXPECT_DOUBLE_EQ(p.stretch.ToNormalised(1.0), 0.75 / 3.75);
  EXPECT_DOUBLE_EQ(p.refl.ToNormalised(-0.5), 5.5 / 5.9);
  EXPECT_EQ(p.fftPow.ToNormalised(99), 1.0);
  EXPECT_EQ(p.fftPow.ToNormalised(-3), 0.0);
  EXPECT_DOUBLE_EQ(p.fftPow.GetDefaultNormalised(), 4.0 / 12.0);
  // Every integral value must survive a trip through the host.
  for (const IParam* param : {&p.fftPow, &p.haas, &p.room, &p.menu}) {
    for (double v = param->GetMin(); v <= param->GetMax(); v += 1.0) {
      EXPECT_EQ(param->FromNormalised(param->ToNormalised(v)), v) << param->GetName();
    }
  }
  for (double u : {0.0, 0.2, 0.5, 0.75, 1.0}) {
    EXPECT_NEAR(p.refl.ToNormalised(p.refl.FromNormalised(u)), u, 1e-12);
  }
  // The top end lands inside the range even where min + (max − min) is not
  // max in binary.
  EXPECT_LE(p.refl.FromNormalised(1.0), p.refl.GetMax());
}

TEST(IParam, ValueTextForTheHost) {
  Params p;
  const struct {
    const IParam* param;
    double u;
    const char* text;
  } cases[] = {
      {&p.highDecay, 0.9999, "720"},                      // 719.928 shown rounded, as applied
      {&p.highDecay, double(float(83.0 / 720.0)), "83"},  // single precision: 82.99999
      {&p.pan, double(float(45.67 / 60.0)), "16"},        // 15.67 dB is nearer 16 than 15
      {&p.mix, 0.5, "0.50"},
      {&p.room, 1.0, "on"},
      {&p.room, 0.0, "off"},
      {&p.room, 0.7, "on"},  // the value set: 0.7 lands on 1
      {&p.stretch, 0.2, "1.00"},
      {&p.refl, 0.0, "-6.00"},
      {&p.refl, 1.0, "-0.10"},
      {&p.pan, 0.49, "-1"},  // -0.6 rounds to -1
      {&p.pan, 0.51, "1"},
      {&p.pan, 0.495, "0"},                   // -0.3: no sign on what rounds to zero
      {&p.refl, 1.0 - 0.099 / 5.9, "-0.20"},  // -0.199 rounds at two decimals
      {&p.pan, 0.0, "-30"},
      {&p.haas, 0.494, "-1"},                       // the value set: -0.6 lands on -1
      {&p.fftPow, double(float(5.0 / 12.0)), "5"},  // single precision: 4.99999988 lands on 5
      {&p.menu, double(float(1.0 / 2.0)) - 1e-9, "1"},
      {&p.fftPow, 0.5, "6"},
      {&p.menu, 0.0, "None"},
      {&p.menu, 0.5, "1"},  // no text for 1
      {&p.menu, 1.0, "Both"},
      {&p.fftPow, 2.0, "12"},  // limited to [0, 1]
      {&p.stretch, kNaN, "1.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.param->ValueText(c.u), c.text) << c.param->GetName() << " u=" << c.u;
  }
  p.highDecay.Set(719.928);
  EXPECT_EQ(p.highDecay.CurrentValueText(), "720");
  // A whole-number parameter restored between steps shows what its mirror
  // applies: the value truncated toward zero.
  p.haas.Set(-2.7);
  EXPECT_EQ(p.haas.CurrentValueText(), "-2");
}

TEST(IParam, SettingLimitsToTheRangeAndRefusesNonFiniteValues) {
  Params p;
  EXPECT_TRUE(p.fftPow.Set(99));
  EXPECT_EQ(p.fftPow.Value(), 12);
  EXPECT_TRUE(p.fftPow.Set(-1));
  EXPECT_EQ(p.fftPow.Value(), 0);
  EXPECT_TRUE(p.stretch.Set(3.333));
  EXPECT_EQ(p.stretch.Value(), 3.333);  // kept as given, not rounded to the step
  for (double bad : {kNaN, kInf, -kInf}) {
    EXPECT_FALSE(p.stretch.Set(bad));
    EXPECT_EQ(p.stretch.Value(), 3.333);
  }
  EXPECT_FALSE(p.stretch.SetNormalised(kNaN));
  EXPECT_EQ(p.stretch.Value(), 3.333);
  EXPECT_TRUE(p.fftPow.SetNormalised(0.5));
  EXPECT_EQ(p.fftPow.Value(), 6);
  p.stretch.SetToDefault();
  EXPECT_EQ(p.stretch.Value(), 1.0);

  // Integer reads truncate toward zero.
  p.haas.Set(-2.7);
  EXPECT_EQ(p.haas.Int(), -2);
  p.haas.Set(2.7);
  EXPECT_EQ(p.haas.Int(), 2);
  p.room.Set(0.0);
  EXPECT_FALSE(p.room.Bool());
  p.room.Set(0.25);
  EXPECT_TRUE(p.room.Bool());
}

}  // namespace
}  // namespace olvenna
