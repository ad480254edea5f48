// What every platform window does alike, driven as a window drives it: the
// first frame, the content scale, and presses that open menus.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/igraphics.h"
#include "graphics/ipopup_window.h"
#include "graphics/window_policy.h"
#include "tests/graphics/fake_params.h"

namespace olvenna {
namespace {

using test::FakeParams;

struct Windows final : IPopupWindowFactory {
  struct Window final : IPopupWindow {
    void Redraw() override {}
  };
  std::unique_ptr<IPopupWindow> OpenPopupWindow(IGraphics&, const PopupMenuView&, const IRECT&) override {
    return refuse ? nullptr : std::make_unique<Window>();
  }
  bool refuse = false;
};

// A control with a parameter whose press opens a menu, as the editor's
// popup controls do, and which notes how each press arrived.
class MenuButton : public IControl {
 public:
  MenuButton(const IRECT& r, std::vector<std::string>& log) : IControl(r, 0), mLog(log) {}
  void OnMouseDown(int, int, const IMouseMod&) override { Open("down"); }
  void OnMouseDblClick(int, int, const IMouseMod&) override { Open("dbl"); }

 private:
  void Open(const char* how) {
    mLog.push_back(how);
    GetGraphics()->CreatePopupMenu(IPopupMenu({"A", "B"}), GetRECT(), IText(), [this](int) { SetDirty(true); });
  }
  std::vector<std::string>& mLog;
};

struct Editor {
  FakeParams params{1};
  IGraphics g{params, 100, 80};
  Windows windows;
  std::vector<std::string> presses;
  Editor() {
    g.AttachControl(std::make_unique<MenuButton>(IRECT(10, 10, 40, 30), presses));
    g.SetPopupWindowFactory(&windows);
  }
};

const IMouseMod kLeft(true);

TEST(WindowPolicy, PressOpeningAMenuWindowEndsItsGestureAndIsNoFirstHalfOfADoubleClick) {
  Editor e;
  WindowPolicy policy(e.g, 1.0);
  EXPECT_TRUE(policy.Press(20, 20, kLeft, false));
  ASSERT_TRUE(e.g.IsPopupInWindow());
  EXPECT_EQ(e.params.TakeLog(), (std::vector<std::string>{"begin 0", "end 0"}));
  e.g.OnPopupPress(-5, -5);  // dismissed
  // The system's second click of a pair: a press of its own after a menu.
  EXPECT_TRUE(policy.Press(20, 20, kLeft, true));
  e.g.OnPopupPress(-5, -5);
  // After a press that opened nothing, double-clicks are double-clicks again.
  EXPECT_FALSE(policy.Press(80, 70, kLeft, false));
  EXPECT_TRUE(policy.Press(20, 20, kLeft, true));
  EXPECT_EQ(e.presses, (std::vector<std::string>{"down", "down", "dbl"}));
}

// Drawn over the controls, the menu leaves the pointer to the editor: the
// release still to come ends the gesture.
TEST(WindowPolicy, PressOpeningAMenuOverTheControlsKeepsItsGesture) {
  Editor e;
  e.windows.refuse = true;
  WindowPolicy policy(e.g, 1.0);
  EXPECT_FALSE(policy.Press(20, 20, kLeft, false));
  EXPECT_TRUE(e.g.IsPopupOpen());
  EXPECT_EQ(e.params.TakeLog(), std::vector<std::string>{"begin 0"});
  e.g.OnMouseUp(20, 20, kLeft);
  EXPECT_EQ(e.params.TakeLog(), std::vector<std::string>{"end 0"});
}

TEST(WindowPolicy, FirstFrameShowsEverythingAndLaterOnesWhatChanged) {
  Editor e;
  WindowPolicy policy(e.g, 1.0);
  e.g.DrawAll();  // nothing left dirty
  EXPECT_EQ(policy.Frame(), IRECT(0, 0, 100, 80));
  EXPECT_TRUE(policy.Frame().Empty());
  e.g.GetControl(0)->MarkDirty();
  EXPECT_EQ(policy.Frame(), IRECT(10, 10, 40, 30));
}

TEST(WindowPolicy, ScaleIsLimitedAndPointerMapsBackToEditorPixels) {
  Editor e;
  WindowPolicy policy(e.g, 2.0);
  EXPECT_EQ(e.g.Scale(), 2.0);
  EXPECT_FALSE(policy.SetScale(2.0));
  EXPECT_TRUE(policy.SetScale(7.0));
  EXPECT_EQ(e.g.Scale(), IGraphics::kMaxScale);
  EXPECT_FALSE(policy.SetScale(3.5));
  EXPECT_TRUE(policy.SetScale(0.5));
  EXPECT_EQ(e.g.Scale(), IGraphics::kMinScale);
  EXPECT_TRUE(policy.SetScale(1.5));
  struct Case {
    int window, editor;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{149, 99}, Case{-1, -1}})
    EXPECT_EQ(policy.ToEditor(c.window), c.editor) << c.window;
}

}  // namespace
}  // namespace olvenna
