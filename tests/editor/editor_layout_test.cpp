// The editor's controls: order of creation, classes, parameters and places.

#include <gtest/gtest.h>

#include <typeinfo>

#include "editor/editor_layout.h"
#include "editor/icircle_knob_multi_control_text.h"
#include "editor/ifader_multi_control_text.h"
#include "editor/popup_menu_controls.h"
#include "graphics/ibitmap_control.h"
#include "graphics/iurl_control.h"
#include "tests/editor/editor_fixture.h"

namespace olvenna {
namespace {

// Opens the editor through the shared fixture and checks its controls one by one against a
// hand-written table. Each control is reduced to a kind, a parameter index and a rectangle, and
// the table lists these in order of creation, so a control's place in it is also its index in the
// graphics object. The later tests rely on those indices when they fetch single controls or attach
// the display.
enum Kind { kBackground, kKnob, kFader, kSwitch, kFftMenu, kNormMenu, kRenderMenu, kLink };

// The casts are tried in turn and the first match wins. A control of no listed class, or a null
// pointer, falls through to kBackground.
Kind KindOf(const IControl* c) {
  if (dynamic_cast<const ICircleKnobMultiControlText*>(c)) return kKnob;
  if (dynamic_cast<const IFaderMultiControlText*>(c)) return kFader;
  if (dynamic_cast<const ISwitchControl*>(c)) return kSwitch;
  if (dynamic_cast<const IFFTSizePopupMenu*>(c)) return kFftMenu;
  if (dynamic_cast<const INormModePopupMenu*>(c)) return kNormMenu;
  if (dynamic_cast<const IComputeModePopupMenu*>(c)) return kRenderMenu;
  if (dynamic_cast<const IURLControl*>(c)) return kLink;
  return kBackground;
}

struct Expected {
  Kind kind;
  // Index of the bound parameter, or -1 for a control bound to none.
  int param;
  IRECT rect;
};

// Knobs by centre and radius, faders and switches by room row.
Expected Knob(int x, int y, int r, int p) { return {kKnob, p, IRECT(x - r, y - r, x + r, y + r)}; }

std::vector<Expected> ExpectedControls() {
  std::vector<Expected> e = {
      {kBackground, -1, IRECT(0, 0, 960, 601)},
      {kFftMenu, 39, IRECT(610, 125, 655, 140)},
      Knob(722, 149, 31, 0),
      Knob(722, 250, 31, 35),
      Knob(799, 149, 31, 1),
      Knob(874, 149, 31, 34),
      Knob(799, 250, 31, 2),
      Knob(874, 250, 31, 36),
      Knob(722, 419, 30, 3),
      Knob(798, 419, 30, 4),
      Knob(875, 419, 30, 5),
      Knob(875, 516, 30, 6),
      Knob(722, 516, 30, 7),
      Knob(798, 516, 30, 8),
      Knob(568, 166, 32, 9),
      Knob(568, 260, 32, 10),
      Knob(629, 200, 22, 32),
      Knob(629, 262, 22, 33),
      {kRenderMenu, 37, IRECT(855, 354, 893, 370)},
      {kNormMenu, 38, IRECT(707, 354, 740, 370)},
  };
  // Five rooms, 47 pixels apart, each taking four consecutive parameters from 11 up. Room 1 has y
  // = 407 and parameters 15 to 18.
  for (int k = 0; k < 5; ++k) {
    const int y = 360 + 47 * k;
    e.push_back({kSwitch, 11 + 4 * k, IRECT(60, y - 16, 106, y + 6)});
    e.push_back({kFader, 12 + 4 * k, IRECT(120, y - 24, 484, y + 2)});
    // Starts at y while the fader above ends at y + 2, so the two rectangles share two rows.
    e.push_back({kFader, 13 + 4 * k, IRECT(120, y, 484, y + 24)});
    e.push_back(Knob(512, y, 20, 14 + 4 * k));
  }
  e.push_back({kLink, -1, IRECT(280, 14, 435, 35)});
  e.push_back({kLink, -1, IRECT(565, 17, 631, 35)});
  e.push_back({kLink, -1, IRECT(758, 17, 830, 35)});
  return e;
}

using EditorLayout = test::EditorTest;

TEST_F(EditorLayout, ControlsInTheirOrderOfCreation) {
  IGraphics& g = Open();
  EXPECT_EQ(g.Width(), 960);
  EXPECT_EQ(g.Height(), 600);
  EXPECT_EQ(g.FPS(), 25);
  const auto expected = ExpectedControls();
  // Must stop the test on a mismatch, because the loop below indexes the table by the control
  // count.
  ASSERT_EQ(g.NControls(), int(expected.size()));
  for (int i = 0; i < g.NControls(); ++i) {
    const IControl* c = g.GetControl(i);
    EXPECT_EQ(KindOf(c), expected[size_t(i)].kind) << "control " << i + 1;
    EXPECT_EQ(c->ParamIdx(), expected[size_t(i)].param) << "control " << i + 1;
    EXPECT_EQ(c->GetRECT(), expected[size_t(i)].rect) << "control " << i + 1;
  }
}

TEST_F(EditorLayout, TheDisplayIsAttachedLast) {
  IGraphics& g = Open();
  IControl* shown = editor->AttachDisplay(std::make_unique<IControl>(layout::kDisplayRect));
  // The table's 43 controls (20 fixed, 5 rooms of 4, 3 links) plus the display, which therefore
  // gets index 43.
  ASSERT_EQ(g.NControls(), 44);
  EXPECT_EQ(g.GetControl(43), shown);
}

TEST_F(EditorLayout, KnobTextSitsAcrossTheCentre) {
  IGraphics& g = Open();
  // Size 12 at y 149: from 149 − trunc(12·9/17) to 149 + 11.
  const auto* delay = dynamic_cast<const ICircleKnobMultiControlText*>(g.GetControl(2));
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(delay->TextRect(), IRECT(691, 142, 753, 160));
  // Index 23 is the first room's knob: 20 entries precede the rooms, then come its switch and two
  // faders.
  const auto* refl = dynamic_cast<const ICircleKnobMultiControlText*>(g.GetControl(23));
  ASSERT_NE(refl, nullptr);
  EXPECT_EQ(refl->TextRect(), IRECT(492, 354, 532, 371));  // trunc(360 − 5.82)
}

TEST_F(EditorLayout, TextColoursComeFromTheIndicatorColour) {
  EXPECT_EQ(layout::kKnobTextColor, IColor(255, 255, 231, 168));
  // Components run alpha, red, green, blue.
  EXPECT_EQ(InvertColor(layout::kIndicatorColor), IColor(255, 0, 68, 255));
}

}  // namespace
}  // namespace olvenna
