#pragma once
// A test host with the editor open: one plug-in instance from the built
// bundle, a parent window on the X server, the host's run loop and frame,
// and a recording component handler. Beside it, the same editor built
// offscreen from the plug-in's sources: the picture the window must show
// and the values the same pointer gestures must give.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/olvenna_plug_editor.h"
#include "graphics/igraphics.h"
#include "plugin/olvenna.h"
#include "pluginterfaces/gui/iplugview.h"
#include "vst3_x11/host_view_objects.h"
#include "vst3/hosted_plugin.h"
#include "vst3_x11/x_test_display.h"

namespace olvenna::test {

inline constexpr double kRate = 44100.0;
inline constexpr int kBlock = 512;
inline constexpr int kEditorW = 960, kEditorH = 600;

// The editor offscreen, in the state a freshly set-up instance has, drawn
// at a content scale.
struct OffscreenEditor {
  Olvenna plug;
  OlvennaPlugEditor editor{plug};
  explicit OffscreenEditor(double scale = 1.0) {
    plug.PrepareToProcess(kRate, kBlock);
    plug.CompletePendingIr();
    editor.Graphics().SetScale(scale);
    editor.Graphics().DrawAll();
  }
  IGraphics& Graphics() { return editor.Graphics(); }
  // The surface as 0xRRGGBB (every pixel is opaque), or a part of it in
  // surface pixels.
  std::vector<std::uint32_t> Pixels();
  std::vector<std::uint32_t> Pixels(const IRECT& part);
  // The centre of the first control bound to `param`.
  void Centre(int param, int& x, int& y);
};

// Pixels further apart than `tolerance` in any channel, with the first one
// described in `where`.
int CountDifferences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width,
                     int tolerance, std::string& where);

// One host instance with an editor view; the view opens with Open().
class ViewHost {
 public:
  explicit ViewHost(TestDisplay& x, int parentX = 0, int parentY = 0);
  ~ViewHost();

  // createView, setFrame, attached; then two frame ticks.
  bool Open();
  void Close();
  // The editor's window inside the parent (0 when none or several).
  unsigned long Window();
  std::vector<std::uint32_t> Capture();

  // Handler and loop outlive the plug-in, which holds the handler until it
  // is terminated.
  RecordingComponentHandler handler;
  TestRunLoop loop;
  TestPlugFrame frame{&loop};
  std::unique_ptr<HostedPlugin> plugin;
  Steinberg::IPlugView* view = nullptr;
  unsigned long parent = 0;
  int parentX, parentY;

 private:
  TestDisplay& mX;
};

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestDisplay x;
  std::unique_ptr<ViewHost> host;
  int mErrorsBefore = 0;
};

}  // namespace olvenna::test
