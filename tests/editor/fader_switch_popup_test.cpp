// Room faders and switches and the popup menus, driven by pointer sequences.

#include <gtest/gtest.h>

#include "editor/popup_menu_controls.h"
#include "plugin/param_table.h"
#include "tests/editor/editor_fixture.h"

namespace olvenna {
namespace {

using test::kLeft;
using Rooms = test::EditorTest;
using Popups = test::EditorTest;
using Log = std::vector<std::string>;

// Handle left edge at value v on the 364-pixel track from x 120.
int HandleLeft(int handleWidth, double v) { return 120 + int((364 - handleWidth) * v); }

TEST_F(Rooms, ClickOnTheTrackAwayFromTheHandleDoesNothing) {
  Open();
  const double size = Normalised(kSize0), depth = Normalised(kDepth0);
  const int sizeLeft = HandleLeft(29, size);
  Click(sizeLeft > 250 ? 140 : 450, 350);  // on the Size row, away from its handle
  Click(HandleLeft(27, depth) + 60, 370);  // on the Depth row
  EXPECT_TRUE(host.Take().empty());
  EXPECT_EQ(Normalised(kSize0), size);
  EXPECT_EQ(Normalised(kDepth0), depth);
}

TEST_F(Rooms, PressingTheHandleJumpsItsCentreToTheMouse) {
  Open();
  // Size 0 is 10 m by default: normalised 7/12, handle from x 315.
  const int left = HandleLeft(29, 7.0 / 12.0);
  ASSERT_EQ(left, 315);
  G().OnMouseDown(left + 2, 350, kLeft);
  // Centre to the mouse: value (x − 134) / 335.
  EXPECT_NEAR(G().GetControl(21)->GetValue(), (left + 2 - 134) / 335.0, 1e-12);
  G().OnMouseDrag(400, 352, kLeft);
  G().OnMouseUp(400, 352, kLeft);
  EXPECT_NEAR(G().GetControl(21)->GetValue(), (400 - 134) / 335.0, 1e-12);
  // The parameter moves in whole metres: 3 + 12 · 0.794 → 13.
  EXPECT_EQ(plug.GetParam(kSize0)->Value(), 13.0);
  EXPECT_EQ(host.Take(), (Log{"begin 12", "perform 12", "perform 12", "end 12"}));
  // The handle now takes the mouse where it went, and not where it was.
  const int moved = HandleLeft(29, (400 - 134) / 335.0);
  Click(moved + 14, 350);
  EXPECT_EQ(host.Take().front(), "begin 12");
  Click(320, 350);
  EXPECT_TRUE(host.Take().empty());
  // Depth: value (x − 133) / 337, limited at the ends.
  const int depthLeft = HandleLeft(27, Normalised(kDepth0));
  G().OnMouseDown(depthLeft + 5, 370, kLeft);
  G().OnMouseDrag(20, 370, kLeft);
  G().OnMouseUp(20, 370, kLeft);
  EXPECT_EQ(Normalised(kDepth0), 0.0);
}

TEST_F(Rooms, LowerSizeHandleLiesAboveTheDepthHandleWhereTheyOverlap) {
  plug.SetParameterFromNormalised(kDepth0, 0.0);
  plug.SetParameterFromNormalised(kSize1, 0.0);
  Open();
  // Depth 0 hangs over rows 360–383, Size 1 stands on rows 383–408.
  Click(130, 383);
  Click(130, 382);
  Click(130, 384);
  const Log log = host.Take();
  EXPECT_EQ(log, (Log{"begin 16", "perform 16", "end 16", "begin 13", "perform 13", "end 13", "begin 16",
                      "perform 16", "end 16"}));
}

TEST_F(Rooms, DoubleClickOnAFaderHandleRestoresTheDefault) {
  ASSERT_TRUE(plug.RestorePreset(3));
  Open();
  const double deflt = plug.GetParam(kDepth2)->GetDefaultNormalised();
  plug.SetParameterFromNormalised(kDepth2, 0.8);
  G().Tick();
  const int left = HandleLeft(27, 0.8);
  DoubleClick(left + 13, 454 + 10);
  EXPECT_NEAR(Normalised(kDepth2), deflt, 1e-12);
}

TEST_F(Rooms, SwitchClickTogglesAndADoubleClickLeavesItAsItWas) {
  Open();
  ASSERT_EQ(plug.GetParam(kDimension0)->Value(), 1.0);
  Click(80, 350);
  EXPECT_EQ(plug.GetParam(kDimension0)->Value(), 0.0);
  Click(80, 350, test::kRight);  // the host's menu, not a toggle
  EXPECT_EQ(plug.GetParam(kDimension0)->Value(), 0.0);
  host.Take();
  DoubleClick(80, 350);  // press toggles, the double-click toggles back
  EXPECT_EQ(plug.GetParam(kDimension0)->Value(), 0.0);
  EXPECT_EQ(host.Take(), (Log{"begin 11", "perform 11", "end 11", "begin 11", "perform 11", "end 11"}));
}

int Centre(const IRECT& r, bool x) { return x ? (r.L + r.R) / 2 : (r.T + r.B) / 2; }

TEST_F(Popups, ChoosingTwelveBlocksSetsTheTopValue) {
  Open();
  ASSERT_EQ(plug.GetParam(kMaxFftPow)->Value(), 4.0);
  Click(630, 132);
  ASSERT_TRUE(G().IsPopupOpen());
  EXPECT_TRUE(host.Take().size() <= 2u);  // at most an empty press gesture, no value yet
  const IRECT twelve = G().PopupEntryRect(12);
  Click(Centre(twelve, true), Centre(twelve, false));
  EXPECT_FALSE(G().IsPopupOpen());
  EXPECT_EQ(Normalised(kMaxFftPow), 1.0);
  EXPECT_EQ(plug.GetParam(kMaxFftPow)->Value(), 12.0);
  EXPECT_EQ(host.Take(), (Log{"begin 39", "perform 39", "end 39"}));
}

TEST_F(Popups, DismissingTheMenuChangesNothingButSendsTheValueAgain) {
  Open();
  Click(874, 362);  // "Render Mode"
  ASSERT_TRUE(G().IsPopupOpen());
  host.Take();
  Click(300, 100);  // outside the menu
  EXPECT_EQ(plug.GetParam(kRenderMode)->Value(), 1.0);
  EXPECT_EQ(host.Take(), (Log{"begin 37", "perform 37", "end 37"}));
  Click(720, 362);  // "Normization Mode"; Escape dismisses too
  G().OnKeyDown(0, 0, kKeyEscape);
  EXPECT_EQ(plug.GetParam(kNormizationMode)->Value(), 1.0);
  Click(720, 362);
  const IRECT none = G().PopupEntryRect(0);
  Click(Centre(none, true), Centre(none, false));
  EXPECT_EQ(plug.GetParam(kNormizationMode)->Value(), 0.0);
}

TEST_F(Popups, ShownEntryFollowsTheValue) {
  const IFFTSizePopupMenu fft(IRECT(0, 0, 10, 10));
  const INormModePopupMenu norm(IRECT(0, 0, 10, 10));
  struct Case {
    const IParamPopupMenu* menu;
    double value;
    int entry;
  };
  const Case cases[] = {
      {&fft, 4.0 / 12.0, 4}, {&fft, 0.0, 0},  {&fft, 1.0, 12}, {&fft, 4.5 / 12.0, 5}, {&fft, 4.49 / 12.0, 4},
      {&norm, 0.0, 0},       {&norm, 1.0, 1}, {&norm, 0.5, 1}, {&norm, 0.49, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.menu->ShownEntry(c.value), c.entry) << c.value;
  EXPECT_EQ(fft.Menu().Item(4), "4 Blocks");
  EXPECT_EQ(fft.Menu().NItems(), 13);
  for (int i = 0; i < 13; ++i) EXPECT_DOUBLE_EQ(fft.EntryValue(i) * 12.0, i);
}

TEST_F(Popups, RightClickOnAPopupAsksTheHost) {
  Open();
  Click(630, 132, test::kRight);
  EXPECT_FALSE(G().IsPopupOpen());
  EXPECT_EQ(host.Take(), (Log{"menu 39 at 630,132"}));
}

}  // namespace
}  // namespace olvenna
