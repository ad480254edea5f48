// Menus shown in a window of their own (the platform's popup window, here a
// recording fake): what the window is given, and how its input and the
// editor's reach the menu.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/igraphics.h"
#include "graphics/ipopup_window.h"
#include "graphics/popup_menu_view.h"
#include "tests/graphics/fake_params.h"

namespace olvenna {
namespace {

using test::FakeParams;

struct FakeWindows final : IPopupWindowFactory {
  struct Window final : IPopupWindow {
    explicit Window(FakeWindows& f) : factory(f) { ++factory.open; }
    ~Window() override { --factory.open; }
    void Redraw() override { ++factory.redraws; }
    FakeWindows& factory;
  };
  std::unique_ptr<IPopupWindow> OpenPopupWindow(IGraphics&, const PopupMenuView& menu, const IRECT& a) override {
    menuRect = menu.Rect();
    anchor = a;
    if (refuse) return nullptr;
    return std::make_unique<Window>(*this);
  }
  bool refuse = false;
  int open = 0;
  int redraws = 0;
  IRECT menuRect, anchor;
};

// A control under the menu's place that logs presses.
class Target : public IControl {
 public:
  Target(const IRECT& r, int& presses) : IControl(r), mPresses(presses) {}
  void OnMouseDown(int, int, const IMouseMod&) override { ++mPresses; }

 private:
  int& mPresses;
};

struct Editor {
  FakeParams params{1};
  IGraphics g{params, 200, 200};
  FakeWindows windows;
  std::vector<int> chosen;
  std::vector<int> openWhenChosen;  // popup windows still open as each choice arrived
  int presses = 0;
  const IRECT anchor{10, 10, 50, 25};
  Editor() {
    g.AttachControl(std::make_unique<Target>(IRECT(0, 0, 200, 200), presses));
    g.SetPopupWindowFactory(&windows);
    g.DrawAll();
  }
  void Open() {
    g.CreatePopupMenu(IPopupMenu({"One", "Two", "Three"}), anchor, IText(12, IColor(255, 255, 255, 255)),
                      [this](int i) {
                        chosen.push_back(i);
                        openWhenChosen.push_back(windows.open);
                      });
  }
};

TEST(PopupWindow, GetsTheMenuLaidOutFromItsCornerAndTheAnchor) {
  Editor e;
  e.Open();
  ASSERT_EQ(e.windows.open, 1);
  EXPECT_TRUE(e.g.IsPopupOpen());
  EXPECT_EQ(e.windows.anchor, e.anchor);
  EXPECT_EQ(e.windows.menuRect.L, 0);
  EXPECT_EQ(e.windows.menuRect.T, 0);
  EXPECT_GE(e.windows.menuRect.W(), e.anchor.W());
  EXPECT_EQ(e.windows.menuRect.H(), 3 * 18 + 2);  // three entries of 12 + 2·3, a border above and below
  // Nothing of the menu is drawn over the controls.
  EXPECT_TRUE(e.g.PopupEntryRect(0).Empty());
  EXPECT_TRUE(e.g.Tick().Empty());
}

TEST(PopupWindow, InputClosesItBeforeTheChoiceArrives) {
  struct Case {
    const char* name;
    std::function<void(Editor&)> act;
    int chosen;
  };
  const Case cases[] = {
      {"press on the second entry", [](Editor& e) { e.g.OnPopupPress(20, 1 + 18 + 9); }, 1},
      {"press outside the menu (the window holds the pointer)", [](Editor& e) { e.g.OnPopupPress(-30, 200); }, -1},
      {"Escape", [](Editor& e) { EXPECT_TRUE(e.g.OnKeyDown(0, 0, kKeyEscape)); }, -1},
      {"arrows then Return",
       [](Editor& e) {
         e.g.OnKeyDown(0, 0, kKeyDown);
         e.g.OnKeyDown(0, 0, kKeyDown);
         e.g.OnKeyDown(0, 0, kKeyDown);
         e.g.OnKeyDown(0, 0, kKeyReturn);
       },
       2},
      {"press on the editor", [](Editor& e) { e.g.OnMouseDown(20, 30, IMouseMod(true)); }, -1},
      {"the window back end goes", [](Editor& e) { e.g.SetPopupWindowFactory(nullptr); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    e.Open();
    c.act(e);
    EXPECT_EQ(e.chosen, std::vector<int>{c.chosen});
    EXPECT_EQ(e.openWhenChosen, std::vector<int>{0});
    EXPECT_FALSE(e.g.IsPopupOpen());
    EXPECT_EQ(e.presses, 0) << "the control below must not get the press";
    // Nothing to uncover in the editor.
    EXPECT_TRUE(e.g.Tick().Empty());
  }
}

TEST(PopupWindow, RedrawnWhenTheHighlightMoves) {
  Editor e;
  e.Open();
  const int y2 = 1 + 18 + 9;
  e.g.OnPopupPointer(20, y2);
  e.g.OnPopupPointer(25, y2 + 2);  // same entry
  EXPECT_EQ(e.windows.redraws, 1);
  e.g.OnPopupPointer(20, -5);  // off the menu: no highlight
  EXPECT_EQ(e.windows.redraws, 2);
  e.g.OnKeyDown(0, 0, kKeyUp);
  EXPECT_EQ(e.windows.redraws, 3);
  // Editor movement does not move the highlight of a menu elsewhere.
  e.g.OnMouseMove(20, y2, IMouseMod());
  EXPECT_EQ(e.windows.redraws, 3);
}

// No window to be had: the menu is drawn over the controls instead.
TEST(PopupWindow, RefusedWindowFallsBackToTheMenuOverTheControls) {
  Editor e;
  e.windows.refuse = true;
  e.Open();
  ASSERT_TRUE(e.g.IsPopupOpen());
  const IRECT two = e.g.PopupEntryRect(1);
  ASSERT_FALSE(two.Empty());
  EXPECT_EQ(e.g.PopupRect().T, e.anchor.B);
  EXPECT_FALSE(e.g.Tick().Empty());
  e.g.OnMouseDown((two.L + two.R) / 2, (two.T + two.B) / 2, IMouseMod(true));
  EXPECT_EQ(e.chosen, std::vector<int>{1});
}

}  // namespace
}  // namespace olvenna
