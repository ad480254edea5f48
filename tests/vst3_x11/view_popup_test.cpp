// Popup menus on the X server: a window of their own above the editor,
// placed at the control and kept on the screen, looking as the menu drawn
// offscreen, holding pointer and keyboard until a choice, a click elsewhere,
// Escape or the editor closing ends them.

#include <thread>

#include "plugin/param_table.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "vst3_x11/view_fixture.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;

struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
};

Placement PlacementOf(TestDisplay& x, unsigned long window) {
  Placement p;
  x.Placement(window, p.x, p.y, p.w, p.h);
  return p;
}

std::vector<std::uint32_t> CaptureWindow(TestDisplay& x, unsigned long window) {
  int w = 0, h = 0;
  x.Size(window, w, h);
  return x.Capture(window, w, h);
}

void SetScale(IPlugView* view, double scale) {
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
  ASSERT_EQ(scaling->setContentScaleFactor(float(scale)), kResultOk);
  scaling->release();
}

class PopupTest : public ViewTest {
 protected:
  // Clicks the control of `param` (editor pixels, scaled, from the parent's
  // place) and waits for its menu's window.
  unsigned long OpenMenu(ViewHost& h, int param, double scale = 1.0) {
    OffscreenEditor offscreen;
    int px = 0, py = 0;
    offscreen.Centre(param, px, py);
    x.MoveTo(h.parentX + int(px * scale), h.parentY + int(py * scale));
    h.loop.RunFor(std::chrono::milliseconds(15));
    x.Button(kLeftButton, true);
    x.Button(kLeftButton, false);
    h.loop.RunUntil([&] { return x.MenuWindows().size() == 1; }, std::chrono::seconds(3));
    h.loop.RunFor(std::chrono::milliseconds(15));
    const auto menus = x.MenuWindows();
    return menus.size() == 1 ? menus[0] : 0;
  }
  // The offscreen editor with the same menu open (drawn over its controls).
  static void OpenOffscreen(OffscreenEditor& offscreen, int param) {
    int px = 0, py = 0;
    offscreen.Centre(param, px, py);
    offscreen.Graphics().OnMouseDown(px, py, IMouseMod(true));
    offscreen.Graphics().OnMouseUp(px, py, IMouseMod(true));
    offscreen.Graphics().Tick();
  }
  void ExpectClosedWithNoChange(int param, double before) {
    host->loop.RunUntil([&] { return x.MenuWindows().empty(); }, std::chrono::seconds(3));
    EXPECT_TRUE(x.MenuWindows().empty());
    EXPECT_TRUE(x.InputFree());
    host->loop.RunTicks(2);
    EXPECT_EQ(host->plugin->Controller()->getParamNormalized(Vst::ParamID(param)), before);
    int begins = 0, ends = 0;
    for (const auto& e : host->handler.mEdits) {
      begins += e.kind == 'b', ends += e.kind == 'e';
      if (e.kind == 'p') {
        EXPECT_EQ(e.value, before);  // a dismissed menu re-sends the old value
      }
    }
    EXPECT_EQ(begins, ends) << host->handler.Trace();
  }
};

TEST_F(PopupTest, MenuOpensInAWindowOfItsOwnAtTheControlLookingAsOffscreen) {
  ASSERT_TRUE(host->Open());
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    if (scale != 1.0) SetScale(host->view, scale);
    host->loop.RunTicks(1);
    const unsigned long menu = OpenMenu(*host, kMaxFftPow, scale);
    ASSERT_NE(menu, 0u);
    EXPECT_FALSE(x.InputFree()) << "an open menu holds pointer and keyboard";
    OffscreenEditor offscreen(scale);
    OpenOffscreen(offscreen, kMaxFftPow);
    const IRECT rect = offscreen.Graphics().PopupRect();  // the menu over the controls, editor pixels
    const IRECT pixels = offscreen.Graphics().ToPixels(rect);
    // Where the menu would be over the controls: below the control, its
    // left edges aligned (the parent sits at the screen's origin).
    const Placement p = PlacementOf(x, menu);
    EXPECT_EQ(p.x, pixels.L);
    EXPECT_EQ(p.y, pixels.T);
    EXPECT_EQ(p.w, pixels.W());
    EXPECT_EQ(p.h, pixels.H());
    std::string where;
    EXPECT_EQ(CountDifferences(CaptureWindow(x, menu), offscreen.Pixels(pixels), pixels.W(), 2, where), 0)
        << "first at " << where;
    x.TypeKey(kEscapeKey);
    host->loop.RunUntil([&] { return x.MenuWindows().empty(); }, std::chrono::seconds(3));
    ASSERT_TRUE(x.MenuWindows().empty());
  }
}

struct DismissCase {
  const char* name;
  int dismiss;  // 0: a click on a switch of the editor, 1: a click off the editor, 2: Escape
};

const DismissCase kDismissals[] = {
    {"click on another control", 0},
    {"click off the editor", 1},
    {"Escape", 2},
};

TEST_F(PopupTest, ClickElsewhereOrEscapeClosesTheMenuWithNoChange) {
  ASSERT_TRUE(host->Open());
  OffscreenEditor offscreen;
  const int other = RoomEnableIndex(1);
  int sx = 0, sy = 0;
  offscreen.Centre(other, sx, sy);
  for (const DismissCase& c : kDismissals) {
    SCOPED_TRACE(c.name);
    const double before = host->plugin->Controller()->getParamNormalized(kNormizationMode);
    const double otherBefore = host->plugin->Controller()->getParamNormalized(Vst::ParamID(other));
    host->handler.Clear();
    ASSERT_NE(OpenMenu(*host, kNormizationMode), 0u);
    if (c.dismiss == 2) {
      x.TypeKey(kEscapeKey);
    } else {
      if (c.dismiss == 0)
        x.MoveTo(sx, sy);
      else
        x.ParkPointer();
      host->loop.RunFor(std::chrono::milliseconds(15));
      x.Button(kLeftButton, true);
      x.Button(kLeftButton, false);
    }
    ExpectClosedWithNoChange(kNormizationMode, before);
    EXPECT_EQ(host->plugin->Controller()->getParamNormalized(Vst::ParamID(other)), otherBefore)
        << "the dismissing click must not reach the control below";
    x.ParkPointer();
    host->loop.RunTicks(2);
    std::string where;
    EXPECT_EQ(host->Differences(offscreen.Pixels(), kEditorW, 2, where), 0) << "first at " << where;
  }
}

// Arrow keys and Return choose without the pointer.
TEST_F(PopupTest, KeysChooseAnEntry) {
  ASSERT_TRUE(host->Open());
  ASSERT_NE(OpenMenu(*host, kMaxFftPow), 0u);
  x.ParkPointer();  // the highlight follows the keys only
  host->handler.Clear();
  for (int i = 0; i < 4; ++i) x.TypeKey(kDownKey);
  x.TypeKey(kReturnKey);
  host->loop.RunUntil([&] { return x.MenuWindows().empty() && !host->handler.mEdits.empty(); },
                      std::chrono::seconds(3));
  EXPECT_TRUE(x.InputFree());
  EXPECT_NEAR(host->plugin->Controller()->getParamNormalized(kMaxFftPow), 3.0 / 12.0, 1e-9);
}

// Keys the host passes on: only menu navigation while a menu is open is
// taken; everything else is declined, so the host's shortcuts keep working.
TEST_F(PopupTest, HostKeysAreDeclinedUnlessTheyNavigateAnOpenMenu) {
  ASSERT_TRUE(host->Open());
  struct Key {
    char16 character;
    int16 code;  // VST3 virtual key code, 0 for a character key
  };
  constexpr int16 kReturn = 4, kEscape = 6, kUp = 12, kDown = 14;
  const Key others[] = {{u' ', 0}, {u'a', 0}, {u'z', 0}, {0, 1 /* back */}, {0, 2 /* tab */}, {0, 17 /* F1 */}};
  for (const Key& k : others) {
    EXPECT_EQ(host->view->onKeyDown(k.character, k.code, 0), kResultFalse) << int(k.code);
    EXPECT_EQ(host->view->onKeyUp(k.character, k.code, 0), kResultFalse) << int(k.code);
  }
  for (int16 code : {kReturn, kEscape, kUp, kDown}) EXPECT_EQ(host->view->onKeyDown(0, code, 0), kResultFalse);
  ASSERT_NE(OpenMenu(*host, kMaxFftPow), 0u);
  for (const Key& k : others) EXPECT_EQ(host->view->onKeyDown(k.character, k.code, 0), kResultFalse) << int(k.code);
  EXPECT_EQ(x.MenuWindows().size(), 1u) << "other keys leave the menu open";
  host->handler.Clear();
  EXPECT_EQ(host->view->onKeyDown(0, kDown, 0), kResultTrue);
  EXPECT_EQ(host->view->onKeyDown(0, kDown, 0), kResultTrue);
  EXPECT_EQ(host->view->onKeyDown(0, kReturn, 0), kResultTrue);
  EXPECT_TRUE(x.MenuWindows().empty());
  EXPECT_TRUE(x.InputFree());
  EXPECT_NEAR(host->plugin->Controller()->getParamNormalized(kMaxFftPow), 1.0 / 12.0, 1e-9);
}

// A host window at the screen's bottom-right corner: the menu opens above
// its control and inside the screen, and its entries work where it is.
TEST_F(PopupTest, MenuStaysOnTheScreen) {
  int screenW = 0, screenH = 0;
  x.ScreenSize(screenW, screenH);
  host = std::make_unique<ViewHost>(x, screenW - 650, screenH - 200);
  ASSERT_TRUE(host->Open());
  const unsigned long menu = OpenMenu(*host, kMaxFftPow);
  ASSERT_NE(menu, 0u);
  const Placement p = PlacementOf(x, menu);
  EXPECT_GE(p.x, 0);
  EXPECT_GE(p.y, 0);
  EXPECT_LE(p.x + p.w, screenW);
  EXPECT_LE(p.y + p.h, screenH);
  OffscreenEditor offscreen;
  int cx = 0, cy = 0;
  offscreen.Centre(kMaxFftPow, cx, cy);
  EXPECT_LE(p.y + p.h, host->parentY + cy) << "above the control";
  // The last entry, at the menu's bottom.
  host->handler.Clear();
  x.MoveTo(p.x + p.w / 2, p.y + p.h - 6);
  host->loop.RunFor(std::chrono::milliseconds(15));
  x.Button(kLeftButton, true);
  x.Button(kLeftButton, false);
  host->loop.RunUntil([&] { return !host->handler.mEdits.empty() && host->handler.mEdits.back().kind == 'e'; },
                      std::chrono::seconds(3));
  EXPECT_EQ(host->plugin->Controller()->getParamNormalized(kMaxFftPow), 1.0);
  EXPECT_TRUE(x.MenuWindows().empty());
}

// The host closes the editor while a menu is open: the menu's window goes
// with it, the grabs are released and the edit the menu began ends.
TEST_F(PopupTest, ClosingTheEditorClosesItsMenu) {
  ASSERT_TRUE(host->Open());
  const double before = host->plugin->Controller()->getParamNormalized(kRenderMode);
  host->handler.Clear();
  ASSERT_NE(OpenMenu(*host, kRenderMode), 0u);
  host->view->removed();
  EXPECT_TRUE(x.MenuWindows().empty());
  EXPECT_TRUE(x.InputFree());
  EXPECT_TRUE(x.Children(host->parent).empty());
  EXPECT_EQ(host->plugin->Controller()->getParamNormalized(kRenderMode), before);
  int begins = 0, ends = 0;
  for (const auto& e : host->handler.mEdits) begins += e.kind == 'b', ends += e.kind == 'e';
  EXPECT_EQ(begins, ends) << host->handler.Trace();
  host->view->setFrame(nullptr);
  host->view->release();
  host->view = nullptr;
  // And it opens again, menu and all.
  ASSERT_TRUE(host->Open());
  ASSERT_NE(OpenMenu(*host, kRenderMode), 0u);
  host->Close();
  EXPECT_TRUE(x.MenuWindows().empty());
}

}  // namespace
}  // namespace olvenna::test
