/*
 * Opens a plug-in's editor inside an X11 parent window, reads its pixels back and compares them
 * with an expected picture. ViewTest gives each test a fresh ViewHost, whose editor window exists
 * only between Open() and Close(). Differences() ties Capture() and CountDifferences() together in
 * a polling loop.
 */
#include "vst3_x11/view_fixture.h"

#include <cstdlib>

namespace olvenna::test {

using namespace Steinberg;

int CountDifferences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width,
                     int tolerance, std::string& where) {
  // The larger size is never zero here, so an empty capture counts as a mismatch and Differences()
  // reads again.
  if (a.size() != b.size()) {
    where = "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return int(std::max(a.size(), b.size()));
  }
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    bool differs = false;
    for (int shift : {0, 8, 16})
      differs |= std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > tolerance;
    if (!differs) continue;
    // Only the first mismatch is described; `where` keeps its old text when nothing differs. With
    // width 960, index 1925 gives (5, 2).
    if (n++ == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "(%d, %d): %06x vs %06x", int(i) % width, int(i) / width, a[i], b[i]);
      where = text;
    }
  }
  return n;
}

ViewHost::ViewHost(TestDisplay& x, int px, int py) : parentX(px), parentY(py), mX(x) {
  plugin = std::make_unique<HostedPlugin>();
  plugin->Controller()->setComponentHandler(&handler);
  EXPECT_EQ(plugin->Prepare(kRate, kBlock), kResultOk);
  parent = mX.CreateParent(px, py, 2 * kEditorW + 40, 2 * kEditorH + 40);  // room for scale 2
}

ViewHost::~ViewHost() {
  if (view) Close();
  plugin.reset();
  mX.DestroyWindow(parent);
}

bool ViewHost::Open() {
  view = plugin->Controller()->createView(Vst::ViewType::kEditor);
  if (!view) return false;
  view->setFrame(&frame);
  if (view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) != kResultOk) return false;
  loop.RunTicks(2);
  return true;
}

void ViewHost::Close() {
  if (!view) return;
  // The frame stays set through removed(), so the view can still reach its run loop while
  // detaching.
  view->removed();
  view->setFrame(nullptr);
  view->release();
  view = nullptr;
}

unsigned long ViewHost::Window() {
  const auto children = mX.Children(parent);
  return children.size() == 1 ? children[0] : 0;
}

std::vector<std::uint32_t> ViewHost::Capture() {
  const unsigned long w = Window();
  if (!w) return {};
  int width = 0, height = 0;
  mX.Size(w, width, height);
  return mX.Capture(w, width, height);
}

int ViewHost::Differences(const std::vector<std::uint32_t>& expected, int width, int tolerance, std::string& where,
                          std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Compared before the clock is checked, so even a zero limit gets one read.
    const int differences = CountDifferences(Capture(), expected, width, tolerance, where);
    if (differences == 0 || std::chrono::steady_clock::now() >= end) return differences;
  }
}

void ViewTest::SetUp() {
  ASSERT_TRUE(x.Ok());
  mErrorsBefore = TestDisplay::Errors();
  x.ParkPointer();
  host = std::make_unique<ViewHost>(x);
}

void ViewTest::TearDown() {
  // Closing the host before the count is read lets X errors from the teardown fail the test too.
  host.reset();
  EXPECT_EQ(TestDisplay::Errors(), mErrorsBefore);
}

}  // namespace olvenna::test
