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

// At a content scale the window shows the editor drawn at that scale: the
// picture the graphics layer draws offscreen at the same scale, with hard
// edges where lines and text are (not the scale-1 picture enlarged).
TEST_F(ViewTest, ScaledWindowShowsTheEditorDrawnAtThatScale) {
  ASSERT_TRUE(host->Open());
  for (double scale : {2.0, 1.5}) {
    SCOPED_TRACE(scale);
    IPlugViewContentScaleSupport* scaling = nullptr;
    ASSERT_EQ(host->view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)),
              kResultOk);
    ASSERT_EQ(scaling->setContentScaleFactor(float(scale)), kResultOk);
    scaling->release();
    host->loop.RunTicks(2);
    const int w = int(std::lround(kEditorW * scale));
    OffscreenEditor offscreen(scale);
    std::string where;
    EXPECT_EQ(host->Differences(offscreen.Pixels(), w, 2, where), 0) << "first at " << where;
    const std::vector<std::uint32_t> window = host->Capture();
    ASSERT_EQ(window.size(), std::size_t(w) * std::size_t(std::lround(kEditorH * scale)));
    if (scale != 2.0) continue;
    // The display's level grid line at editor row 94: two window rows of
    // its colour, with nothing of it in the rows beside them.
    const auto at = [&](int px, int py) { return window[std::size_t(py) * std::size_t(w) + std::size_t(px)]; };
    for (int x : {300, 400}) {
      EXPECT_EQ(at(2 * x, 188), 0xFFFF00u);
      EXPECT_EQ(at(2 * x, 189), 0xFFFF00u);
      EXPECT_NE(at(2 * x, 187), 0xFFFF00u);
      EXPECT_NE(at(2 * x, 190), 0xFFFF00u);
    }
    // Text, redrawn: the scale-1 picture enlarged (bilinear, computed here)
    // differs clearly where the knobs' values are written.
    OffscreenEditor one;
    const std::vector<std::uint32_t> small = one.Pixels();
    auto channel = [](std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
    int differing = 0, total = 0;
    for (int i = 0; i < one.Graphics().NControls(); ++i) {
      const IControl* c = one.Graphics().GetControl(i);
      if (c->ParamIdx() != kHighDecay && c->ParamIdx() != kGain && c->ParamIdx() != kTimeStretch) continue;
      const IRECT r = c->DrawBounds().Intersect(IRECT(1, 1, kEditorW - 1, kEditorH - 1));
      for (int py = 2 * r.T; py < 2 * r.B; ++py) {
        for (int px = 2 * r.L; px < 2 * r.R; ++px) {
          // Window pixel centre in editor pixels, minus the half pixel of
          // the sample grid.
          const double fx = (px + 0.5) / 2.0 - 0.5, fy = (py + 0.5) / 2.0 - 0.5;
          const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
          const double ax = fx - x0, ay = fy - y0;
          bool far = false;
          for (int shift : {0, 8, 16}) {
            auto s = [&](int x, int y) { return channel(small[std::size_t(y) * kEditorW + std::size_t(x)], shift); };
            const double v = (1 - ay) * ((1 - ax) * s(x0, y0) + ax * s(x0 + 1, y0)) +
                             ay * ((1 - ax) * s(x0, y0 + 1) + ax * s(x0 + 1, y0 + 1));
            far |= std::abs(v - channel(at(px, py), shift)) > 40;
          }
          differing += far;
          ++total;
        }
      }
    }
    ASSERT_GT(total, 0);
    EXPECT_GT(differing, total / 200) << differing << " of " << total;
  }
}

// At scale 2 a knob drag of 2·n window pixels moves the knob as a drag of
// n editor pixels does.
TEST_F(ViewTest, KnobDragAtScaleTwo) {
  ASSERT_TRUE(host->Open());
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(host->view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)),
            kResultOk);
  ASSERT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
  scaling->release();
  host->loop.RunTicks(1);
  OffscreenEditor offscreen;
  int px = 0, py = 0;
  offscreen.Centre(kHighDecay, px, py);
  IGraphics& g = offscreen.Graphics();
  g.OnMouseDown(px, py, IMouseMod(true));
  x.MoveTo(2 * px, 2 * py);
  host->loop.RunFor(std::chrono::milliseconds(15));
  x.Button(kLeftButton, true);
  host->loop.RunFor(std::chrono::milliseconds(15));
  for (int i = 1; i <= 4; ++i) {
    g.OnMouseDrag(px, py - 8 * i, IMouseMod(true));
    x.MoveTo(2 * px, 2 * (py - 8 * i));
    host->loop.RunFor(std::chrono::milliseconds(15));
  }
  g.OnMouseUp(px, py - 32, IMouseMod(true));
  x.Button(kLeftButton, false);
  x.ParkPointer();
  host->loop.RunUntil([&] { return !host->handler.mEdits.empty() && host->handler.mEdits.back().kind == 'e'; },
                      std::chrono::seconds(3));
  const double expected = offscreen.plug.GetParam(kHighDecay)->GetNormalised();
  EXPECT_NE(expected, offscreen.plug.GetParam(kHighDecay)->GetDefaultNormalised());
  EXPECT_NEAR(host->plugin->Controller()->getParamNormalized(kHighDecay), expected, 1e-9);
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
