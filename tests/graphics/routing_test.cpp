// Mouse and key routing, edit gestures, dirty frames and parameter polling,
// driven by real event sequences.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/iknob_control.h"
#include "graphics/igraphics.h"
#include "tests/graphics/fake_params.h"

namespace olvenna {
namespace {

using test::FakeParams;
using Log = std::vector<std::string>;

// Writes every event it receives into a shared log, prefixed by its name.
class Recorder : public IControl {
 public:
  // The log is held by reference and shared, so the order of events across several controls can be
  // checked. It has to outlive the event calls. A param of −1 means no parameter.
  Recorder(std::string name, const IRECT& r, int param, Log& log)
      : IControl(r, param), mName(std::move(name)), mLog(log) {}
  void OnMouseDown(int x, int y, const IMouseMod& m) override { Add("down", m.R ? " right" : ""); }
  void OnMouseUp(int x, int y, const IMouseMod&) override { Add("up"); }
  // Only the movement is logged, not the position, because the distance since the last event is
  // what the tests check.
  void OnMouseDrag(int x, int y, int dx, int dy, const IMouseMod&) override {
    Add("drag", " " + std::to_string(dx) + "," + std::to_string(dy));
  }
  void OnMouseDblClick(int x, int y, const IMouseMod& m) override { Add("dbl"); }
  void OnMouseWheel(int x, int y, const IMouseMod& m, int notches) override {
    Add("wheel", " " + std::to_string(notches));
  }
  void OnMouseOver(int x, int y, const IMouseMod&) override { Add("over"); }
  void OnMouseOut() override { Add("out"); }
  // Counted instead of logged, so redraws do not mix with the input events in the log.
  void Draw(IGraphics& g) override { ++draws; }
  int draws = 0;

 private:
  void Add(const std::string& what, const std::string& more = "") { mLog.push_back(mName + " " + what + more); }
  std::string mName;
  Log& mLog;
};

// A window of 100 by 100 whose recorders share one log. Controls added later lie above earlier
// ones.
struct Window {
  FakeParams params{4, 0.0};
  IGraphics g{params, 100, 100};
  Log log;
  Recorder* Add(const std::string& name, const IRECT& r, int param = -1) {
    // The graphics object takes ownership and returns the control it was given, so the cast back
    // is valid and the pointer lasts as long as the window's graphics.
    return static_cast<Recorder*>(g.AttachControl(std::make_unique<Recorder>(name, r, param, log)));
  }
  // Moving the log out leaves it empty, so the next call returns only what happened since.
  Log Take() { return std::move(log); }
};

const IMouseMod kLeft(true), kRight(false, true);

TEST(Routing, PressGoesToTheTopmostControlThatAcceptsIt) {
  Window w;
  w.Add("low", IRECT(0, 0, 50, 50));
  Recorder* high = w.Add("high", IRECT(20, 20, 60, 60));
  // This control and the next are on top and cover the whole window, yet both are passed over: the
  // press at (30, 30) goes to "high", and the one at (90, 90) reaches nobody.
  w.Add("hidden", IRECT(0, 0, 100, 100))->Hide(true);
  w.Add("grey", IRECT(0, 0, 100, 100))->GrayOut(true);
  w.g.OnMouseDown(10, 10, kLeft);
  w.g.OnMouseUp(10, 10, kLeft);
  w.g.OnMouseDown(30, 30, kLeft);
  w.g.OnMouseUp(30, 30, kLeft);
  w.g.OnMouseDown(90, 90, kLeft);  // nobody there
  EXPECT_EQ(w.Take(), (Log{"low down", "low up", "high down", "high up"}));
  high->Hide(false);
}

TEST(Routing, TheControlPressedHoldsTheMouseAndGetsMovementsSinceTheLastEvent) {
  Window w;
  w.Add("a", IRECT(0, 0, 10, 10));
  w.Add("b", IRECT(50, 50, 60, 60));
  w.g.OnMouseDown(5, 5, kLeft);
  // Movement is counted from the press at (5, 5): 3, −4. The next drag counts from (8, 1), giving
  // 47, 54.
  w.g.OnMouseDrag(8, 1, kLeft);
  w.g.OnMouseDrag(55, 55, kLeft);  // over b, still a's
  w.g.OnMouseDrag(55, 55, kLeft);  // no movement, no event
  w.g.OnMouseUp(56, 57, kLeft);
  w.g.OnMouseDrag(57, 57, kLeft);  // nobody holds the mouse now
  EXPECT_EQ(w.Take(), (Log{"a down", "a drag 3,-4", "a drag 47,54", "a up"}));
}

// The control with parameter 2 receives neither the press nor the release; the delegate gets a
// menu request instead. The one without a parameter is treated as for any press.
TEST(Routing, RightClickOnAParameterGoesToTheHostMenuNotTheControl) {
  Window w;
  w.Add("knob", IRECT(0, 0, 10, 10), 2);
  w.Add("link", IRECT(20, 0, 30, 10));
  w.g.OnMouseDown(5, 5, kRight);
  w.g.OnMouseUp(5, 5, kRight);
  w.g.OnMouseDown(25, 5, kRight);
  w.g.OnMouseUp(25, 5, kRight);
  EXPECT_EQ(w.Take(), (Log{"link down right", "link up"}));
  EXPECT_EQ(w.params.TakeLog(), (Log{"menu 2"}));
}

TEST(Routing, MouseOverAndOutFollowThePointerOnlyWhenSwitchedOn) {
  Window w;
  w.Add("a", IRECT(0, 0, 10, 10));
  w.Add("b", IRECT(20, 0, 30, 10));
  w.g.OnMouseMove(5, 5, IMouseMod());
  EXPECT_TRUE(w.Take().empty());
  // Tracking is off until this call, which is why the same move just before it logged nothing.
  w.g.HandleMouseOver(true);
  w.g.OnMouseMove(5, 5, IMouseMod());
  w.g.OnMouseMove(25, 5, IMouseMod());
  w.g.OnMouseMove(50, 50, IMouseMod());
  w.g.OnMouseMove(22, 2, IMouseMod());
  // Leaving the window reports "out" to both controls, not just the one under the pointer, so "a"
  // gets a second one although it was left long before. Handlers have to cope with that.
  w.g.OnMouseOut();
  EXPECT_EQ(w.Take(), (Log{"a over", "a out", "b over", "b out", "b over", "a out", "b out"}));
}

TEST(Routing, WheelNotchesAreWholeMultiplesOf120GoingToTheHolderOrTheControlUnderTheMouse) {
  Window w;
  w.Add("a", IRECT(0, 0, 10, 10));
  w.Add("b", IRECT(20, 0, 30, 10));
  w.g.OnMouseWheel(5, 5, IMouseMod(), 240);
  // The remainder is dropped, not saved: carried over, 119 would turn the following −250 into
  // −131, a single notch instead of two.
  w.g.OnMouseWheel(5, 5, IMouseMod(), 119);   // less than a notch: nothing
  w.g.OnMouseWheel(5, 5, IMouseMod(), -250);  // truncated toward zero
  w.g.OnMouseDown(25, 5, kLeft);
  // The pointer is over "a", but "b" has held the mouse since the press at (25, 5), so the wheel
  // goes there.
  w.g.OnMouseWheel(5, 5, kLeft, 120);  // b holds the mouse
  w.g.OnMouseUp(25, 5, kLeft);
  EXPECT_EQ(w.Take(), (Log{"a wheel 2", "a wheel -2", "b down", "b wheel 1", "b up"}));
}

TEST(Routing, EditGestureRunsFromPressToRelease) {
  FakeParams params(4, 0.0);
  IGraphics g(params, 100, 100);
  g.AttachControl(std::make_unique<IKnobControl>(IRECT(0, 0, 20, 20), 3, IKnobControl::Direction::kVertical, 1.0));
  g.OnMouseDown(10, 10, kLeft);
  g.OnMouseDrag(10, 5, kLeft);  // up 5 of 20 pixels: +0.25
  g.OnMouseDrag(10, 0, kLeft);
  g.OnMouseUp(10, 0, kLeft);
  // The press only begins the gesture; each drag performs an edit and the release ends it. A host
  // needs begin and end in pairs to group the edits.
  EXPECT_EQ(params.TakeLog(), (Log{"begin 3", "perform 3 0.25", "perform 3 0.5", "end 3"}));
  // A wheel turn is a gesture of its own.
  g.OnMouseWheel(10, 10, IMouseMod(), 120);
  EXPECT_EQ(params.TakeLog(), (Log{"begin 3", "perform 3 0.51", "end 3"}));
}

TEST(Routing, DefaultDoubleClickRestoresTheDefaultAndDefaultWheelStepsByOnePercent) {
  FakeParams params(2, 0.9);
  params.SetDefault(1, 0.25);
  IGraphics g(params, 100, 100);
  IControl* c = g.AttachControl(std::make_unique<IControl>(IRECT(0, 0, 20, 20), 1));
  g.OnMouseDown(5, 5, kLeft);
  g.OnMouseUp(5, 5, kLeft);
  // The second press of a double click arrives as this event in place of a plain press, and is
  // followed by its own release.
  g.OnMouseDblClick(5, 5, kLeft);
  g.OnMouseUp(5, 5, kLeft);
  EXPECT_DOUBLE_EQ(params.ParamNormalised(1), 0.25);
  // Three notches add 0.003 to the restored 0.25.
  g.OnMouseWheel(5, 5, IMouseMod(false, false, true), 120 * 3);  // Shift: 0.001 a notch
  EXPECT_NEAR(c->GetValue(), 0.253, 1e-12);
  // A hundred notches of 0.01 would take the value from 0.253 to below −0.7; it stops at 0.
  g.OnMouseWheel(5, 5, IMouseMod(), -120 * 100);  // limited to 0
  EXPECT_EQ(c->GetValue(), 0.0);
}

TEST(Frames, OnlyDirtyControlsAndWhatOverlapsThemAreRedrawn) {
  Window w;
  Recorder* a = w.Add("a", IRECT(0, 0, 10, 10));
  Recorder* b = w.Add("b", IRECT(5, 5, 15, 15));
  Recorder* c = w.Add("c", IRECT(50, 50, 60, 60));
  w.g.DrawAll();
  EXPECT_EQ(w.g.Tick(), IRECT());  // nothing dirty after a full redraw
  a->MarkDirty();
  // The damage is only the area of "a", although "b" is drawn again as well. Each control has been
  // drawn once by DrawAll, so a count of 2 means redrawn in this frame and 1 means left alone.
  EXPECT_EQ(w.g.Tick(), IRECT(0, 0, 10, 10));
  EXPECT_EQ(a->draws, 2);
  EXPECT_EQ(b->draws, 2);  // lies over a's area: drawn again above it
  EXPECT_EQ(c->draws, 1);
  EXPECT_FALSE(a->IsDirty());
}

TEST(Frames, ChangesMadeElsewhereReachTheControlsAtTheNextFrame) {
  FakeParams params(2, 0.0);
  IGraphics g(params, 100, 100);
  IControl* c = g.AttachControl(std::make_unique<IControl>(IRECT(0, 0, 20, 20), 1));
  g.DrawAll();
  // Changes the parameter behind the control's back. The control keeps its old value until Tick
  // compares the two, takes over the new value and redraws; the Tick after that finds no
  // difference.
  params.Set(1, 0.75);  // e.g. host automation
  EXPECT_EQ(c->GetValue(), 0.0);
  EXPECT_EQ(g.Tick(), IRECT(0, 0, 20, 20));
  EXPECT_EQ(c->GetValue(), 0.75);
  EXPECT_EQ(g.Tick(), IRECT());
}

// A parameter that only takes whole steps, like the rooms' sizes.
class SteppedParams final : public IParamDelegate {
 public:
  int NParams() const override { return 1; }
  double ParamNormalised(int) const override { return mValue; }
  double ParamDefaultNormalised(int) const override { return 0.0; }
  std::string ParamDisplayText(int) const override { return {}; }
  void BeginEdit(int) override {}
  // Rounds to the nearest quarter: 0.1 · 4 = 0.4 gives 0, and 0.2 · 4 = 0.8 gives 0.25.
  void PerformEdit(int, double v) override { mValue = std::round(v * 4.0) / 4.0; }
  void EndEdit(int) override {}
  bool RequestContextMenu(int, int, int) override { return false; }
  double mValue = 0.0;
};

// The knob is 100 pixels high, so 10 pixels are 0.1. Each Tick sees a parameter that differs from
// the knob. If it copied that value back, the knob would return to 0 after the first drag, and
// slow movements would never add up to a step.
TEST(Frames, ControlKeepsItsOwnValueBetweenStepsOfItsParameter) {
  SteppedParams params;
  IGraphics g(params, 100, 100);
  IControl* knob = g.AttachControl(
      std::make_unique<IKnobControl>(IRECT(0, 0, 20, 100), 0, IKnobControl::Direction::kVertical, 1.0));
  g.OnMouseDown(10, 50, kLeft);
  g.OnMouseDrag(10, 40, kLeft);  // +0.1: the parameter stays at 0
  g.Tick();
  EXPECT_NEAR(knob->GetValue(), 0.1, 1e-12);
  g.OnMouseDrag(10, 30, kLeft);  // +0.2: the parameter rounds to 0.25
  g.Tick();
  EXPECT_NEAR(knob->GetValue(), 0.2, 1e-12);
  EXPECT_EQ(params.mValue, 0.25);
  g.OnMouseUp(10, 30, kLeft);
}

TEST(PopupMenu, ChoiceArrivesLaterThroughAClickOnTheEntry) {
  FakeParams params(1);
  IGraphics g(params, 200, 200);
  g.DrawAll();
  std::vector<int> chosen;
  // Creating the menu returns at once; the callback later receives the entry's index, or −1 if the
  // menu is dismissed.
  auto open = [&] {
    g.CreatePopupMenu(IPopupMenu({"One", "Two", "Three"}), IRECT(10, 10, 50, 25),
                      IText(12, IColor(255, 255, 255, 255)), [&](int i) { chosen.push_back(i); });
  };
  open();
  EXPECT_TRUE(chosen.empty());  // nothing waits for the choice
  ASSERT_TRUE(g.IsPopupOpen());
  const IRECT two = g.PopupEntryRect(1);
  EXPECT_GE(two.T, 25);  // below the anchor
  g.Tick();
  EXPECT_NE(g.GetPixel(two.L + 1, two.T + 1), IColor(255, 0, 0, 0));  // the menu is drawn
  g.OnMouseDown((two.L + two.R) / 2, (two.T + two.B) / 2, kLeft);
  g.OnMouseUp((two.L + two.R) / 2, (two.T + two.B) / 2, kLeft);
  EXPECT_FALSE(g.IsPopupOpen());
  // The area the menu covered is restored by the next frame, not by the click itself.
  g.Tick();
  EXPECT_EQ(g.GetPixel(two.L + 1, two.T + 1), IColor(255, 0, 0, 0));  // and gone again
  open();
  g.OnMouseDown(150, 150, kLeft);  // outside: dismissed
  open();
  EXPECT_TRUE(g.OnKeyDown(0, 0, kKeyEscape));
  open();
  // No entry is highlighted at first, so the first Down selects entry 0, the second entry 1, and
  // Up goes back to 0, which Return chooses.
  g.OnKeyDown(0, 0, kKeyDown);
  g.OnKeyDown(0, 0, kKeyDown);
  g.OnKeyDown(0, 0, kKeyUp);
  g.OnKeyDown(0, 0, kKeyReturn);
  // In order: the click on the second entry, the press outside, Escape, and the keyboard choice.
  EXPECT_EQ(chosen, (std::vector<int>{1, -1, -1, 0}));
}

TEST(PopupMenu, StaysInsideTheWindow) {
  FakeParams params(1);
  IGraphics g(params, 200, 150);
  std::vector<std::string> items(6, "Entry");
  // The anchor is in the bottom right corner, with only 10 rows below it for six entries, so the
  // menu cannot simply hang below the anchor and has to be moved to fit.
  g.CreatePopupMenu(IPopupMenu(items), IRECT(180, 130, 199, 140), IText(12, IColor()), [](int) {});
  for (int i = 0; i < 6; ++i) {
    const IRECT r = g.PopupEntryRect(i);
    EXPECT_GE(r.L, 0);
    EXPECT_GE(r.T, 0);
    EXPECT_LE(r.R, 200);
    EXPECT_LE(r.B, 150);
  }
}

}  // namespace
}  // namespace olvenna
