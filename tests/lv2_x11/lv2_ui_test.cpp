// The editor as an LV2 UI in a real X server: the picture it shows against
// `olvenna snapshot` of the same state, with and without instance access;
// a drag made by the server writing the port through the host; opening
// and closing a hundred times leaving nothing behind.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lv2_x11/lv2_ui_host.h"
#include "plugin/param_table.h"
#include "view_support/offscreen_editor.h"
#include "vst3_x11/x_test_display.h"

namespace olvenna::test {
namespace {

constexpr int kTolerance = 2;  // per channel, for rounding in the server's path

// `olvenna snapshot` of a state, as 0xRRGGBB pixels.
std::vector<std::uint32_t> Snapshot(const std::string& options, int& w, int& h) {
  const std::string png = ::testing::TempDir() + "olvenna-lv2-snapshot.png";
  const std::string command = std::string(OLVENNA_CLI) + " snapshot --rate 44100 " + options + " --out " + png;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  std::vector<std::uint32_t> pixels;
  w = h = 0;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(s);
  return pixels;
}

int Differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width,
                std::string& where) {
  if (a.size() != b.size()) return int(std::max(a.size(), b.size()));
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    if (worst <= kTolerance) continue;
    if (n++ == 0) where = std::to_string(int(i) % width) + ", " + std::to_string(int(i) / width);
  }
  return n;
}

class Lv2UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Ok());
    parent = x.CreateParent(0, 0, 2 * kEditorW + 40, 2 * kEditorH + 40);
    errorsBefore = TestDisplay::Errors();
  }
  void TearDown() override {
    host.CloseUi();
    x.DestroyWindow(parent);
    EXPECT_EQ(TestDisplay::Errors(), errorsBefore);
  }
  // Idles until the window shows `expected` (20 s at most).
  int DifferencesOnceSettled(const std::vector<std::uint32_t>& expected, int w, int h, std::string& where) {
    int d = 0;
    for (int i = 0; i < 400; ++i) {
      host.Idle(50);
      d = Differences(x.Capture(host.Widget(), w, h), expected, w, where);
      if (d == 0) break;
    }
    return d;
  }

  TestDisplay x;
  unsigned long parent = 0;
  int errorsBefore = 0;
  UiHost host;
};

struct PictureCase {
  const char* name;
  const char* preset;  // null: none
  std::vector<std::pair<const char*, float>> ports;
  const char* snapshotOptions;
  UiFeatures features;
};

const PictureCase kPictures[] = {
    {"defaults", nullptr, {}, "", {}},
    {"preset Hall", "Hall", {}, "--preset Hall", {}},
    {"ports, instance out of reach",
     "Echo",
     {{"gain", -6.0f}, {"high_decay", 300.0f}, {"dimension_2", 1.0f}},
     "--preset Echo --set gain=-6 --set 'high decay=300' --set 'dimension 2=1'",
     {.instanceAccess = false, .sampleRate = 44100.0f}},
    {"scale 2", "Plate-small", {}, "--preset Plate-small --scale 2", {.scale = 2.0f}},
};

TEST_F(Lv2UiTest, WindowShowsTheSnapshotOfTheSameState) {
  for (const PictureCase& c : kPictures) {
    SCOPED_TRACE(c.name);
    host.CloseUi();
    if (c.preset) {
      ASSERT_TRUE(host.Plugin().ApplyPreset(c.preset));
    }
    for (auto [symbol, value] : c.ports) host.Plugin().Control(symbol) = value;
    // What a host does on loading a project: the values, then activation.
    host.Plugin().Deactivate();
    host.Plugin().Activate();
    ASSERT_TRUE(host.OpenUi(parent, c.features));
    host.SendAllPortEvents();
    int w = 0, h = 0;
    const std::vector<std::uint32_t> expected = Snapshot(c.snapshotOptions, w, h);
    ASSERT_EQ(w, host.resizedW);
    ASSERT_EQ(h, host.resizedH);
    std::string where;
    EXPECT_EQ(DifferencesOnceSettled(expected, w, h, where), 0) << "first at " << where;
    EXPECT_TRUE(host.writes.empty());  // showing values writes none back
  }
}

// The server's own pointer input on a knob: the port is written through the
// host with what the same drag gives offscreen, inside one touch.
TEST_F(Lv2UiTest, ADragWritesThePort) {
  ASSERT_TRUE(host.OpenUi(parent));
  host.SendAllPortEvents();
  host.Idle(100);
  OffscreenEditor offscreen;
  int cx = 0, cy = 0;
  offscreen.Centre(kHighDecay, cx, cy);
  constexpr int kUp = 40, kSteps = 5;
  IGraphics& g = offscreen.Graphics();
  g.OnMouseDown(cx, cy, IMouseMod(true));
  x.MoveTo(cx, cy);
  host.Idle(30);
  x.Button(kLeftButton, true);
  host.Idle(30);
  for (int i = 1; i <= kSteps; ++i) {
    g.OnMouseDrag(cx, cy - kUp * i / kSteps, IMouseMod(true));
    x.MoveTo(cx, cy - kUp * i / kSteps);
    host.Idle(30);
  }
  g.OnMouseUp(cx, cy - kUp, IMouseMod(true));
  x.Button(kLeftButton, false);
  host.Idle(60);

  const float expected = float(offscreen.plug.GetParam(kHighDecay)->Value());
  ASSERT_NE(expected, float(ParamInfo(kHighDecay).mDefault));
  const uint32_t port = host.PortOf("high_decay");
  ASSERT_FALSE(host.writes.empty());
  for (const PortWrite& w : host.writes) EXPECT_EQ(w.port, port);
  EXPECT_EQ(host.writes.back().value, expected);
  EXPECT_EQ(host.Plugin().Control("high_decay"), expected);
  ASSERT_EQ(host.touches.size(), 2u);
  EXPECT_EQ(host.touches.front(), std::make_pair(port, true));
  EXPECT_EQ(host.touches.back(), std::make_pair(port, false));
}

TEST_F(Lv2UiTest, OpeningAndClosingAHundredTimesLeavesNothing) {
  // Once first: the module's fonts and images are loaded for good.
  ASSERT_TRUE(host.OpenUi(parent));
  host.Idle(30);
  host.CloseUi();
  const int descriptors = OpenDescriptors();
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(host.OpenUi(parent, {.instanceAccess = i % 2 == 0})) << i;
    host.SendAllPortEvents();
    host.Idle(i % 10 == 0 ? 30 : 0);
    host.CloseUi();
  }
  EXPECT_TRUE(x.Children(parent).empty());
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_TRUE(host.writes.empty());
}

}  // namespace
}  // namespace olvenna::test
