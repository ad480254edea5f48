// Pointer input as window messages to the open editor window: each gesture
// must set the parameter to what the same gesture gives on the editor
// offscreen (the same code Linux runs), and reach the host as one begin,
// performs and one end. Menus are the system's: an entry is chosen with the
// keyboard once the menu is up.

#include <windowsx.h>

#include "view_support/pointer_cases.h"
#include "vst3_host/win/win_view_fixture.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;

// The entry the system's menu should take, for the timer that picks it.
int gMenuEntry = 0;
bool gMenuPicked = false;

// Runs inside the menu's own message loop: once the menu is up, moves to
// the entry and chooses it with the keyboard.
void CALLBACK PickMenuEntry(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu)) return;
  KillTimer(nullptr, timer);
  for (int i = 0; i <= gMenuEntry; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  gMenuPicked = true;
}

// The gesture as IGraphics calls on the offscreen editor, and as messages
// to the window.
class GesturePlayer {
 public:
  GesturePlayer(WinViewHost& host, OffscreenEditor& offscreen) : mHost(host), mG(offscreen.Graphics()) {}

  void Click(int x, int y) {
    mG.OnMouseDown(x, y, IMouseMod(true));
    mG.OnMouseUp(x, y, IMouseMod(true));
    Post(WM_MOUSEMOVE, 0, x, y);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Post(WM_LBUTTONUP, 0, x, y);
    Settle();
  }
  void DoubleClick(int x, int y) {
    mG.OnMouseDown(x, y, IMouseMod(true));
    mG.OnMouseUp(x, y, IMouseMod(true));
    mG.OnMouseDblClick(x, y, IMouseMod(true));
    mG.OnMouseUp(x, y, IMouseMod(true));
    Post(WM_MOUSEMOVE, 0, x, y);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Post(WM_LBUTTONUP, 0, x, y);
    Post(WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
    Post(WM_LBUTTONUP, 0, x, y);
    Settle();
  }
  void Drag(int x, int y, int up) {
    const int steps = 5;
    mG.OnMouseDown(x, y, IMouseMod(true));
    Post(WM_MOUSEMOVE, 0, x, y);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Settle();
    for (int i = 1; i <= steps; ++i) {
      const int yi = y - up * i / steps;
      mG.OnMouseDrag(x, yi, IMouseMod(true));
      Post(WM_MOUSEMOVE, MK_LBUTTON, x, yi);
      Settle();
    }
    mG.OnMouseUp(x, y - up, IMouseMod(true));
    Post(WM_LBUTTONUP, 0, x, y - up);
    Settle();
  }
  void Wheel(int x, int y, bool up) {
    mG.OnMouseWheel(x, y, IMouseMod(), up ? 120 : -120);
    POINT p{x, y};
    ClientToScreen(mHost.Editor(), &p);
    Post(WM_MOUSEMOVE, 0, x, y);
    PostMessageW(mHost.Editor(), WM_MOUSEWHEEL, MAKEWPARAM(0, up ? WHEEL_DELTA : -WHEEL_DELTA), MAKELPARAM(p.x, p.y));
    Settle();
  }
  void RightClick(int x, int y) {
    Post(WM_MOUSEMOVE, 0, x, y);
    Post(WM_RBUTTONDOWN, MK_RBUTTON, x, y);
    Post(WM_RBUTTONUP, 0, x, y);
    Settle();
  }
  // Opens the control's menu and has the system's menu choose `entry`.
  void ChooseFromMenu(int x, int y, int entry) {
    mG.OnMouseDown(x, y, IMouseMod(true));
    mG.OnMouseUp(x, y, IMouseMod(true));
    const IRECT r = mG.PopupEntryRect(entry);
    mG.OnMouseDown((r.L + r.R) / 2, (r.T + r.B) / 2, IMouseMod(true));
    mG.OnMouseUp((r.L + r.R) / 2, (r.T + r.B) / 2, IMouseMod(true));
    gMenuEntry = entry;
    gMenuPicked = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, PickMenuEntry);
    Post(WM_MOUSEMOVE, 0, x, y);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Post(WM_LBUTTONUP, 0, x, y);
    PumpMessages(3000, [] { return gMenuPicked; });
    KillTimer(nullptr, timer);
    Settle();
  }
  void Settle() { PumpMessages(15); }

 private:
  void Post(UINT message, WPARAM wParam, int x, int y) {
    PostMessageW(mHost.Editor(), message, wParam, MAKELPARAM(x, y));
  }
  WinViewHost& mHost;
  IGraphics& mG;
};

TEST(WinViewInput, PointerGesturesSetParametersAndReachTheHost) {
  WinViewHost host;
  ASSERT_TRUE(host.Open());
  for (const PointerCase& c : kPointerCases) {
    SCOPED_TRACE(c.name);
    OffscreenEditor offscreen;
    if (c.startValue >= 0) {
      host.plugin->SetNormalised(Vst::ParamID(c.param), c.startValue);
      offscreen.plug.SetParameterFromNormalised(c.param, c.startValue);
      offscreen.Graphics().Tick();
      PumpMessages(60);
    }
    const double before = host.plugin->Controller()->getParamNormalized(Vst::ParamID(c.param));
    host.handler.Clear();
    GesturePlayer player(host, offscreen);
    PlayPointerCase(c, player, offscreen);
    const auto& log = host.handler.mEdits;
    PumpMessages(3000, [&] { return !log.empty() && log.back().kind == 'e'; });
    const double expected = offscreen.plug.GetParam(c.param)->GetNormalised();
    const double now = host.plugin->Controller()->getParamNormalized(Vst::ParamID(c.param));
    EXPECT_NE(expected, before) << "the gesture should change the value";
    EXPECT_NEAR(now, expected, 1e-9);
    ExpectOneGestureReachedTheHost(host.handler, c.param, now);
  }
}

// A right-click on a parameter's control asks the host (component handler
// 3) for its menu for that parameter, shown at the pointer; nothing is
// edited.
TEST(WinViewInput, RightClickShowsTheHostsMenuForTheParameter) {
  WinViewHost host;
  ASSERT_TRUE(host.Open());
  OffscreenEditor offscreen;
  GesturePlayer player(host, offscreen);
  for (int param : {int(kLowDecay), RoomReflIndex(0), int(kMaxFftPow)}) {
    SCOPED_TRACE(param);
    host.handler.Clear();
    int px = 0, py = 0;
    offscreen.Centre(param, px, py);
    player.RightClick(px, py);
    PumpMessages(2000, [&] { return !host.handler.mMenu.mShown.empty(); });
    ASSERT_EQ(host.handler.mMenuRequests.size(), 1u);
    EXPECT_EQ(host.handler.mMenuRequests[0].id, Vst::ParamID(param));
    EXPECT_EQ(host.handler.mMenuRequests[0].view, host.view);
    ASSERT_EQ(host.handler.mMenu.mShown.size(), 1u);
    EXPECT_EQ(host.handler.mMenu.mShown[0].x, px);
    EXPECT_EQ(host.handler.mMenu.mShown[0].y, py);
    EXPECT_EQ(host.handler.Trace(), "");
  }
  EXPECT_EQ(host.handler.mMenu.RefCount(), 1u);  // every menu released
}

// Keys belong to the host: the view declines them, and the window never
// takes the focus.
TEST(WinViewInput, KeysAreLeftToTheHost) {
  WinViewHost host;
  ASSERT_TRUE(host.Open());
  OffscreenEditor offscreen;
  GesturePlayer player(host, offscreen);
  int px = 0, py = 0;
  offscreen.Centre(kGain, px, py);
  player.Click(px, py);
  EXPECT_NE(GetFocus(), host.Editor());
  constexpr int16 kEscape = 6, kReturn = 4;  // VST3 virtual key codes
  EXPECT_EQ(host.view->onKeyDown(0, kEscape, 0), kResultFalse);
  EXPECT_EQ(host.view->onKeyDown(0, kReturn, 0), kResultFalse);
  EXPECT_EQ(host.view->onKeyDown('a', 0, 0), kResultFalse);
}

}  // namespace
}  // namespace olvenna::test
