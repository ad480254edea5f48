// Size and content scale: the host is asked, the window follows onSize,
// and the pointer lands where the scaled picture shows the control.

#include <cmath>

#include "plugin/param_table.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "vst3_x11/view_fixture.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;

ViewRect SizeOf(IPlugView* view) {
  ViewRect r;
  view->getSize(&r);
  return r;
}

TEST_F(ViewTest, FixedSizeAtScaleOne) {
  IPlugView* view = host->plugin->Controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(SizeOf(view).getWidth(), kEditorW);
  EXPECT_EQ(SizeOf(view).getHeight(), kEditorH);
  EXPECT_EQ(view->canResize(), kResultFalse);
  ViewRect asked(10, 20, 500, 300);
  EXPECT_EQ(view->checkSizeConstraint(&asked), kResultTrue);
  EXPECT_EQ(asked.left, 10);
  EXPECT_EQ(asked.getWidth(), kEditorW);
  EXPECT_EQ(asked.getHeight(), kEditorH);
  view->release();
}

struct ScaleCase {
  double scale;
  int width, height;
};

const ScaleCase kScales[] = {{2.0, 1920, 1200}, {1.5, 1440, 900}, {1.25, 1200, 750}};

TEST_F(ViewTest, ContentScaleAsksTheHostAndTheWindowFollows) {
  ASSERT_TRUE(host->Open());
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(host->view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)),
            kResultOk);
  OffscreenEditor offscreen;
  for (const ScaleCase& c : kScales) {
    SCOPED_TRACE(c.scale);
    host->frame.mResizeRequests.clear();
    EXPECT_EQ(scaling->setContentScaleFactor(float(c.scale)), kResultOk);
    ASSERT_EQ(host->frame.mResizeRequests.size(), 1u);
    EXPECT_EQ(host->frame.mResizeRequests[0].getWidth(), c.width);
    EXPECT_EQ(host->frame.mResizeRequests[0].getHeight(), c.height);
    EXPECT_EQ(SizeOf(host->view).getWidth(), c.width);
    int w = 0, h = 0;
    x.Size(host->Window(), w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    // A click where the scaled picture shows a switch toggles it.
    const int param = RoomEnableIndex(2);
    int px = 0, py = 0;
    offscreen.Centre(param, px, py);
    const double before = host->plugin->Controller()->getParamNormalized(param);
    x.MoveTo(int(std::lround(px * c.scale)), int(std::lround(py * c.scale)));
    x.Button(kLeftButton, true);
    x.Button(kLeftButton, false);
    x.ParkPointer();
    host->loop.RunUntil([&] { return host->plugin->Controller()->getParamNormalized(param) != before; },
                        std::chrono::seconds(3));
    EXPECT_EQ(host->plugin->Controller()->getParamNormalized(param), 1.0 - before);
  }
  scaling->release();
}

// At scale 2 every editor pixel covers four window pixels: sampled at the
// top-left of each, the window shows the editor's picture, blurred only at
// edges by the smoothing filter.
TEST_F(ViewTest, ScaledWindowShowsTheEditorEnlarged) {
  ASSERT_TRUE(host->Open());
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(host->view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)),
            kResultOk);
  ASSERT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
  scaling->release();
  host->loop.RunTicks(2);
  const std::vector<std::uint32_t> window = host->Capture();
  ASSERT_EQ(window.size(), std::size_t(4 * kEditorW * kEditorH));
  std::vector<std::uint32_t> sampled;
  for (int y = 0; y < kEditorH; ++y) {
    for (int x = 0; x < kEditorW; ++x) sampled.push_back(window[std::size_t(2 * y * 2 * kEditorW + 2 * x)]);
  }
  OffscreenEditor offscreen;
  std::string where;
  const int far = CountDifferences(sampled, offscreen.Pixels(), kEditorW, 48, where);
  EXPECT_LT(far, kEditorW * kEditorH / 50) << "first at " << where;  // under 2 % (edges)
}

// Until the host answers with onSize, the view keeps its size.
TEST_F(ViewTest, RefusedResizeKeepsTheSize) {
  ASSERT_TRUE(host->Open());
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(host->view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)),
            kResultOk);
  host->frame.mRefuseResize = true;
  EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultFalse);
  EXPECT_EQ(SizeOf(host->view).getWidth(), kEditorW);
  int w = 0, h = 0;
  x.Size(host->Window(), w, h);
  EXPECT_EQ(w, kEditorW);
  scaling->release();
}

// A scale given before the window opens: the window opens at that size
// and no resize is asked for.
TEST_F(ViewTest, ScaleBeforeOpening) {
  IPlugView* view = host->plugin->Controller()->createView(Vst::ViewType::kEditor);
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
  EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
  scaling->release();
  EXPECT_EQ(SizeOf(view).getWidth(), 1440);
  view->setFrame(&host->frame);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(host->parent), kPlatformTypeX11EmbedWindowID), kResultOk);
  host->view = view;
  EXPECT_TRUE(host->frame.mResizeRequests.empty());
  int w = 0, h = 0;
  x.Size(host->Window(), w, h);
  EXPECT_EQ(w, 1440);
  EXPECT_EQ(h, 900);
}

}  // namespace
}  // namespace olvenna::test
