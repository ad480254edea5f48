// Opening and closing the editor as hosts do, many times, two at once,
// while a response is computing, and after the host let go of the plug-in:
// no error, and nothing left behind (windows, GDI and USER objects, memory).

#include <cstdio>
#include <string_view>

#include "plugin/param_table.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "vst3_host/win/win_view_fixture.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;

// The process's windows of the editor's class (any module's copy).
int EditorWindows() {
  int count = 0;
  EnumWindows(
      [](HWND top, LPARAM counter) -> BOOL {
        EnumChildWindows(
            top,
            [](HWND window, LPARAM c) -> BOOL {
              wchar_t name[64] = {};
              GetClassNameW(window, name, 64);
              if (std::wstring_view(name).starts_with(L"OlvennaEditor")) ++*reinterpret_cast<int*>(c);
              return TRUE;
            },
            counter);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST(WinViewLifecycle, OpenAndCloseAHundredTimesLeavesNothing) {
  WinViewHost host;
  ASSERT_TRUE(host.Open());  // the first opening makes what stays (class, fonts, images)
  host.Close();
  PumpMessages(20);
  const HandleCounts before = CurrentHandleCounts();
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    host.view = host.plugin->Controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(host.view, nullptr);
    host.view->setFrame(&host.frame);
    ASSERT_EQ(host.view->attached(host.parent, kPlatformTypeHWND), kResultOk);
    ASSERT_EQ(EditorWindows(), 1);
    PumpMessages(i % 10 == 0 ? 60 : 5);  // some frames now and then
    host.Close();
  }
  PumpMessages(20);
  EXPECT_EQ(EditorWindows(), 0);
  // (Wine counts no GDI or USER objects, GetGuiResources gives 0 there:
  // the windows above and the memory below are what it can check.)
  const HandleCounts after = CurrentHandleCounts();
  EXPECT_EQ(after.gdi, before.gdi);
  EXPECT_EQ(after.user, before.user);
  const double grownMb = (double(after.committedBytes) - double(before.committedBytes)) / (1 << 20);
  std::printf("committed memory %.1f MB, after 100 views %+.1f MB\n", double(before.committedBytes) / (1 << 20),
              grownMb);
  ASSERT_GT(before.committedBytes, 0u) << "no memory figure from the system";
  EXPECT_LT(grownMb, 8.0) << "a view left its surface or images behind";
}

// A content scale from the host, before opening and while open: the window
// takes 960·s × 600·s pixels once the host agrees, and draws at that size.
TEST(WinViewLifecycle, ContentScaleSizesTheWindow) {
  WinViewHost host;
  ASSERT_TRUE(host.Open(1.5));
  RECT r{};
  GetClientRect(host.Editor(), &r);
  EXPECT_EQ(r.right, 1440);
  EXPECT_EQ(r.bottom, 900);
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(host.view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)),
            kResultOk);
  EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);  // the frame answers with onSize
  scaling->release();
  PumpMessages(100);
  GetClientRect(host.Editor(), &r);
  EXPECT_EQ(r.right, 1920);
  EXPECT_EQ(r.bottom, 1200);
  ViewRect size;
  ASSERT_EQ(host.view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 1920);
  EXPECT_EQ(size.getHeight(), 1200);
  int w = 0, h = 0;
  const auto pixels = host.Capture(w, h);
  ASSERT_EQ(w, 1920);
  // The lower-right corner is drawn too (not left black or white).
  const std::uint32_t corner = pixels[std::size_t(h - 10) * std::size_t(w) + std::size_t(w - 10)];
  EXPECT_NE(corner, 0u);
  EXPECT_NE(corner, 0xFFFFFFu);
}

TEST(WinViewLifecycle, TwoInstancesAtOnce) {
  WinViewHost a, b;
  ASSERT_TRUE(a.Open());
  ASSERT_TRUE(b.Open());
  EXPECT_EQ(EditorWindows(), 2);
  int w = 0, h = 0;
  EXPECT_FALSE(a.Capture(w, h).empty());
  EXPECT_FALSE(b.Capture(w, h).empty());
  // A click on one reaches that one only.
  OffscreenEditor offscreen;
  int x = 0, y = 0;
  offscreen.Centre(RoomEnableIndex(4), x, y);
  PostMessageW(a.Editor(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(a.Editor(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  PumpMessages(2000, [&] { return !a.handler.mEdits.empty() && a.handler.mEdits.back().kind == 'e'; });
  EXPECT_NE(a.handler.Trace(), "");
  EXPECT_EQ(b.handler.Trace(), "");
  a.Close();
  PumpMessages(60);
  EXPECT_EQ(EditorWindows(), 1);
  EXPECT_FALSE(b.Capture(w, h).empty());  // the other still draws
}

TEST(WinViewLifecycle, ClosingWhileAResponseIsComputing) {
  WinViewHost host;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(host.Open());
    ParamChanges changes;
    changes.Add(kHighDecay, 0.1 + 0.1 * i);  // starts a computation that updates the display
    std::vector<std::vector<double>> in(2, std::vector<double>(kBlock)), out = in;
    host.plugin->Process(in, out, kBlock, &changes);
    PumpMessages(i * 10);
    host.Close();
  }
  host.plugin->Processor()->setProcessing(false);
  EXPECT_EQ(EditorWindows(), 0);
}

// The host releases the plug-in while the view is still attached, and only
// then closes the view: the view keeps what it shows alive until then.
TEST(WinViewLifecycle, PluginReleasedWhileTheViewIsAttached) {
  WinViewHost host;
  ASSERT_TRUE(host.Open());
  host.plugin->Destroy();
  PumpMessages(100);  // frames go on
  host.Close();
  PumpMessages(20);
  EXPECT_EQ(EditorWindows(), 0);
}

}  // namespace
}  // namespace olvenna::test
