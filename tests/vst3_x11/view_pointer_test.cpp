// Pointer input made by the X server (XTest) on the open window: each
// gesture must set the parameter to what the same gesture gives on the
// editor offscreen, and reach the host as one begin, performs and one end.

#include <thread>

#include "plugin/param_table.h"
#include "view_support/pointer_cases.h"
#include "vst3_x11/view_fixture.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;

// The gesture as IGraphics calls on the offscreen editor, and as X input
// on the window (root coordinates = window coordinates: the parent is at
// the origin).
class GesturePlayer {
 public:
  GesturePlayer(ViewHost& host, TestDisplay& x, OffscreenEditor& offscreen)
      : mHost(host), mX(x), mG(offscreen.Graphics()) {}

  void Click(int x, int y) {
    mG.OnMouseDown(x, y, IMouseMod(true));
    mG.OnMouseUp(x, y, IMouseMod(true));
    mX.MoveTo(x, y);
    Settle();
    mX.Button(kLeftButton, true);
    mX.Button(kLeftButton, false);
    Settle();
  }
  void DoubleClick(int x, int y) {
    mG.OnMouseDown(x, y, IMouseMod(true));
    mG.OnMouseUp(x, y, IMouseMod(true));
    mG.OnMouseDblClick(x, y, IMouseMod(true));
    mG.OnMouseUp(x, y, IMouseMod(true));
    mX.MoveTo(x, y);
    Settle();
    for (int i = 0; i < 2; ++i) {
      mX.Button(kLeftButton, true);
      mX.Button(kLeftButton, false);
    }
    Settle();
  }
  void Drag(int x, int y, int up) {
    const int steps = 5;
    mG.OnMouseDown(x, y, IMouseMod(true));
    mX.MoveTo(x, y);
    Settle();
    mX.Button(kLeftButton, true);
    Settle();
    for (int i = 1; i <= steps; ++i) {
      const int yi = y - up * i / steps;
      mG.OnMouseDrag(x, yi, IMouseMod(true));
      mX.MoveTo(x, yi);
      Settle();
    }
    mG.OnMouseUp(x, y - up, IMouseMod(true));
    mX.Button(kLeftButton, false);
    Settle();
  }
  void Wheel(int x, int y, bool up) {
    mG.OnMouseWheel(x, y, IMouseMod(), up ? 120 : -120);
    mX.MoveTo(x, y);
    Settle();
    mX.Button(up ? kWheelUpButton : kWheelDownButton, true);
    mX.Button(up ? kWheelUpButton : kWheelDownButton, false);
    Settle();
  }
  // A click opens the menu, in its own window; a click on the entry
  // chooses.
  void ChooseFromMenu(int x, int y, int entry) {
    Click(x, y);
    EXPECT_EQ(MenuWindows(), 1u) << "the menu has a window of its own";
    const IRECT r = mG.PopupEntryRect(entry);
    ASSERT_FALSE(r.Empty());
    Click((r.L + r.R) / 2, (r.T + r.B) / 2);
  }
  void Settle() { mHost.loop.RunFor(std::chrono::milliseconds(15)); }
  std::size_t MenuWindows() { return mX.MenuWindows().size(); }

 private:
  ViewHost& mHost;
  TestDisplay& mX;
  IGraphics& mG;
};

TEST_F(ViewTest, PointerGesturesSetParametersAndReachTheHost) {
  ASSERT_TRUE(host->Open());
  for (const PointerCase& c : kPointerCases) {
    SCOPED_TRACE(c.name);
    OffscreenEditor offscreen;
    if (c.startValue >= 0) {
      host->plugin->SetNormalised(Vst::ParamID(c.param), c.startValue);
      offscreen.plug.SetParameterFromNormalised(c.param, c.startValue);
      offscreen.Graphics().Tick();
      host->loop.RunTicks(1);
    }
    const double before = host->plugin->Controller()->getParamNormalized(Vst::ParamID(c.param));
    host->handler.Clear();
    GesturePlayer player(*host, x, offscreen);
    PlayPointerCase(c, player, offscreen);
    x.ParkPointer();
    // The server and the editor take their time on a busy machine: wait for
    // the gesture's end edit.
    const auto& log = host->handler.mEdits;
    host->loop.RunUntil(
        [&] {
          return !log.empty() && log.back().kind == 'e' &&
                 host->plugin->Controller()->getParamNormalized(Vst::ParamID(c.param)) != before;
        },
        std::chrono::seconds(3));
    const double expected = offscreen.plug.GetParam(c.param)->GetNormalised();
    const double now = host->plugin->Controller()->getParamNormalized(Vst::ParamID(c.param));
    EXPECT_NE(expected, before) << "the gesture should change the value";
    EXPECT_NEAR(now, expected, 1e-9);
    ExpectOneGestureReachedTheHost(host->handler, c.param, now);
  }
}

// A right-click on a parameter's control asks the host for its menu for
// that parameter, shown at the pointer; nothing is edited.
TEST_F(ViewTest, RightClickShowsTheHostsMenuForTheParameter) {
  ASSERT_TRUE(host->Open());
  OffscreenEditor offscreen;
  for (int param : {int(kLowDecay), RoomReflIndex(0), int(kMaxFftPow)}) {
    SCOPED_TRACE(param);
    host->handler.Clear();
    int px = 0, py = 0;
    offscreen.Centre(param, px, py);
    x.MoveTo(px, py);
    host->loop.RunFor(std::chrono::milliseconds(15));
    x.Button(kRightButton, true);
    x.Button(kRightButton, false);
    host->loop.RunUntil([&] { return !host->handler.mMenu.mShown.empty(); }, std::chrono::seconds(2));
    ASSERT_EQ(host->handler.mMenuRequests.size(), 1u);
    EXPECT_EQ(host->handler.mMenuRequests[0].id, Vst::ParamID(param));
    EXPECT_EQ(host->handler.mMenuRequests[0].view, host->view);
    ASSERT_EQ(host->handler.mMenu.mShown.size(), 1u);
    EXPECT_EQ(host->handler.mMenu.mShown[0].x, px);
    EXPECT_EQ(host->handler.mMenu.mShown[0].y, py);
    EXPECT_EQ(host->handler.Trace(), "");
  }
  x.ParkPointer();
  EXPECT_EQ(host->handler.mMenu.RefCount(), 1u);  // every menu released
}

// Escape from the host closes an open menu without a choice; with no menu
// open the key is left to the host.
TEST_F(ViewTest, EscapeFromTheHostClosesAnOpenMenu) {
  ASSERT_TRUE(host->Open());
  OffscreenEditor offscreen;
  int px = 0, py = 0;
  offscreen.Centre(kMaxFftPow, px, py);
  const double before = host->plugin->Controller()->getParamNormalized(kMaxFftPow);
  constexpr int16 kEscape = 6;  // VST3 virtual key code
  EXPECT_EQ(host->view->onKeyDown(0, kEscape, 0), kResultFalse);
  host->handler.Clear();
  x.MoveTo(px, py);
  host->loop.RunFor(std::chrono::milliseconds(15));
  x.Button(kLeftButton, true);
  x.Button(kLeftButton, false);
  // The click on the menu ends its (empty) gesture once the menu is open.
  host->loop.RunUntil([&] { return host->handler.Trace() == "b39 e39"; }, std::chrono::seconds(3));
  EXPECT_EQ(host->view->onKeyDown(0, kEscape, 0), kResultTrue);
  EXPECT_EQ(host->view->onKeyDown(0, kEscape, 0), kResultFalse);
  x.ParkPointer();
  host->loop.RunTicks(1);
  EXPECT_EQ(host->plugin->Controller()->getParamNormalized(kMaxFftPow), before);
  // The window shows the editor without the menu again.
  offscreen.Graphics().DrawAll();
  std::string where;
  EXPECT_EQ(host->Differences(offscreen.Pixels(), kEditorW, 2, where), 0) << where;
}

}  // namespace
}  // namespace olvenna::test
