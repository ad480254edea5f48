// The knobs: where the dot is drawn, and what drags, wheels, hovers and
// double-clicks do to the parameter.

#include <gtest/gtest.h>

#include "plugin/param_table.h"
#include "tests/editor/editor_fixture.h"

namespace olvenna {
namespace {

using test::kLeft;
using test::kLeftShift;
using Knobs = test::EditorTest;

// Centre and radius in window pixels. The radius sets the drag distances expected below: a full
// sweep takes 12 radii, 12 × 31 = 372 pixels here and 12 × 30 = 360 for the Mix knob.
constexpr int kX = 722, kY = 149, kR = 31;  // "Time Delay"

TEST_F(Knobs, DotStandsAtTheAngleOfTheValue) {
  Open();
  for (double v : {0.0, 0.5, 1.0}) {
    plug.SetParameterFromNormalised(kTimeDelay, v);
    G().Tick();
    // Looking at all three places for each value also catches an old dot left standing after the
    // value has moved on.
    for (double other : {0.0, 0.5, 1.0}) {
      int cx, cy;
      test::ExpectedDot(kX, kY, kR, other, cx, cy);
      const IColor centre = G().GetPixel(cx, cy);
      if (other == v) {
        EXPECT_TRUE(test::IsDotCentre(centre)) << "value " << v << " at " << cx << "," << cy;
        EXPECT_TRUE(test::IsAmber(G().GetPixel(cx + 2, cy))) << "value " << v;
        EXPECT_TRUE(test::IsAmber(G().GetPixel(cx - 3, cy))) << "value " << v;
      } else {
        EXPECT_FALSE(test::IsDotCentre(centre)) << "value " << v << ", no dot where " << other << " would be";
      }
    }
  }
}

TEST_F(Knobs, DraggingUpThreeHundredSeventyTwoPixelsSweepsTheRange) {
  struct Case {
    IMouseMod mod;
    int pixels;
    double expect;
  };
  // Positive pixels go up. Dragging down from 0 stays at 0, and Shift or Ctrl makes the drag ten
  // times finer: 372 / 3720 = 0.1.
  const Case cases[] = {
      {kLeft, 372, 1.0},      {kLeft, 186, 0.5},
      {kLeft, -93, 0.0},      {kLeftShift, 3720, 1.0},
      {kLeftShift, 372, 0.1}, {IMouseMod(true, false, false, true), 372, 0.1},  // Ctrl is fine too
  };
  for (const Case& c : cases) {
    plug.SetParameterFromNormalised(kTimeDelay, 0.0);
    Open();
    G().OnMouseDown(kX, kY, c.mod);
    DragBy(kX, kY, -c.pixels, c.pixels > 0 ? c.pixels / 2 : 31, c.mod);
    G().OnMouseUp(kX, kY - c.pixels, c.mod);
    // The control keeps the unrounded value while the parameter rounds it, hence two checks. Index
    // 2 must remain this knob.
    EXPECT_NEAR(G().GetControl(2)->GetValue(), c.expect, 1e-9) << c.pixels << " pixels";
    // "Time Delay" takes whole milliseconds.
    EXPECT_DOUBLE_EQ(plug.GetParam(kTimeDelay)->Value(), std::round(c.expect * 1000.0)) << c.pixels;
  }
}

TEST_F(Knobs, ExcessBeyondAnEndIsNotRemembered) {
  plug.SetParameterFromNormalised(kTimeDelay, 0.5);
  Open();
  G().OnMouseDown(kX, kY, kLeft);
  DragBy(kX, kY, -600, 30);
  EXPECT_EQ(Normalised(kTimeDelay), 1.0);
  // 600 pixels up from 0.5 would reach about 2.11 but stops at 1.0. Were the excess kept, coming
  // back 31 pixels would still leave the value at the end; instead it drops at once to 1 − 31/372,
  // about 0.917.
  DragBy(kX, kY - 600, 31, 1);  // back down at once
  G().OnMouseUp(kX, kY - 569, kLeft);
  EXPECT_NEAR(G().GetControl(2)->GetValue(), 1.0 - 31.0 / 372.0, 1e-9);
}

TEST_F(Knobs, DragIsOneEditGestureFromPressToRelease) {
  plug.SetParameterFromNormalised(kMix, 0.5);
  Open();
  G().OnMouseDown(875, 419, kLeft);
  G().OnMouseDrag(875, 413, kLeft);  // r 30: 6 of 360 pixels
  G().OnMouseDrag(875, 407, kLeft);
  G().OnMouseUp(875, 407, kLeft);
  const auto performed = host.performed;
  // The press opens the gesture without sending a value; each of the two moves then sends one.
  EXPECT_EQ(host.Take(), (std::vector<std::string>{"begin 5", "perform 5", "perform 5", "end 5"}));
  ASSERT_EQ(performed.size(), 2u);
  EXPECT_NEAR(performed[1], Normalised(kMix), 1e-12);
  // 12 / 360 leads to 0.5333, which the parameter stores as 0.53; half a step of tolerance covers
  // the difference.
  EXPECT_NEAR(Normalised(kMix), 0.5 + 12.0 / 360.0, 0.005);  // Mix moves in steps of 0.01
}

TEST_F(Knobs, WheelStepsByOnePercentOrOnePerMilleWithShift) {
  plug.SetParameterFromNormalised(kTimeDelay, 0.5);
  Open();
  // A wheel notch is 120 units, so this is three notches up, 0.5 + 0.03. The two Shift notches
  // down below take off 0.002.
  G().OnMouseWheel(kX, kY, IMouseMod(), 120 * 3);
  EXPECT_NEAR(G().GetControl(2)->GetValue(), 0.53, 1e-12);
  G().OnMouseWheel(kX, kY, IMouseMod(false, false, true), -120 * 2);
  EXPECT_NEAR(G().GetControl(2)->GetValue(), 0.528, 1e-12);
  EXPECT_DOUBLE_EQ(plug.GetParam(kTimeDelay)->Value(), 528.0);
}

TEST_F(Knobs, DoubleClickRestoresTheParametersDefaultNotThePresets) {
  ASSERT_TRUE(plug.RestorePreset(3));  // "Hall"
  const double preset = Normalised(kHighDecay);
  const double deflt = plug.GetParam(kHighDecay)->GetDefaultNormalised();
  // If the preset held the default value, the double-click could not show which of the two it
  // restores.
  ASSERT_NE(preset, deflt);
  Open();
  DoubleClick(568, 166);
  EXPECT_DOUBLE_EQ(Normalised(kHighDecay), deflt);
  EXPECT_DOUBLE_EQ(plug.GetParam(kHighDecay)->Value(), 120.0);
}

TEST_F(Knobs, HoverEnlargesTheDotAndLeavingRestoresIt) {
  Open();
  // Pixels are stored row by row, 2 · 31 + 33 = 95 to a row. The index into `before` further down
  // repeats these margins, so change both together.
  auto snapshot = [&] {
    std::vector<IColor> px;
    for (int y = kY - kR - 4; y <= kY + kR + 4; ++y)
      for (int x = kX - kR - 16; x <= kX + kR + 16; ++x) px.push_back(G().GetPixel(x, y));
    return px;
  };
  const auto before = snapshot();
  G().OnMouseMove(kX, kY, IMouseMod());
  G().Tick();
  const auto over = snapshot();
  int cx, cy, grown = 0;
  test::ExpectedDot(kX, kY, kR, Normalised(kTimeDelay), cx, cy);
  // Radius 3.72 → 4.96: the ring between them turns amber.
  for (int y = cy - 6; y <= cy + 6; ++y)
    for (int x = cx - 6; x <= cx + 6; ++x)
      if (!test::IsAmber(before[size_t((y - (kY - kR - 4)) * (2 * kR + 33) + (x - (kX - kR - 16)))]) &&
          test::IsAmber(G().GetPixel(x, y)))
        ++grown;
  // The ring's area is π · (4.96² − 3.72²), about 34 pixels; asking for more than 12 leaves room
  // for blended edges.
  EXPECT_GT(grown, 12);
  G().OnMouseMove(10, 590, IMouseMod());
  G().Tick();
  EXPECT_NE(over, before);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Knobs, RightClickAsksTheHostForItsMenuAndLeavesTheValue) {
  Open();
  const double v = Normalised(kTimeDelay);
  Click(kX, kY, test::kRight);
  // The whole log must be this one entry, so the click opened no edit gesture either.
  EXPECT_EQ(host.Take(), (std::vector<std::string>{"menu 0 at 722,149"}));
  EXPECT_EQ(Normalised(kTimeDelay), v);
}

TEST_F(Knobs, HostChangesAppearAtTheNextFrame) {
  plug.SetParameterFromNormalised(kTimeDelay, 0.0);
  Open();
  int cx, cy;
  test::ExpectedDot(kX, kY, kR, 1.0, cx, cy);
  plug.SetParameterFromNormalised(kTimeDelay, 1.0);  // automation
  // Setting the parameter alone must not repaint; the dot moves only in the Tick below, whose
  // returned area has to cover its new place.
  EXPECT_FALSE(test::IsDotCentre(G().GetPixel(cx, cy)));
  const IRECT damage = G().Tick();
  EXPECT_TRUE(damage.Contains(cx, cy));
  EXPECT_TRUE(test::IsDotCentre(G().GetPixel(cx, cy)));
  EXPECT_TRUE(host.Take().empty());  // nothing was sent back
}

}  // namespace
}  // namespace olvenna
