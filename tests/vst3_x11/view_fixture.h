#pragma once
// A test host with the editor open: one plug-in instance from the built
// bundle, a parent window on the X server, the host's run loop and frame,
// and a recording component handler; beside it, the editor offscreen
// (view_support/offscreen_editor.h).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "view_support/offscreen_editor.h"
#include "vst3_x11/host_view_objects.h"
#include "vst3_host/hosted_plugin.h"
#include "vst3_x11/x_test_display.h"

namespace olvenna::test {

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
  // The window's pixels as the server holds them now (a round trip first).
  std::vector<std::uint32_t> Capture();
  // The window's pixels against `expected` (`width` wide; `tolerance` per
  // channel) once the server has taken what the editor drew: the editor
  // only flushes its requests, on a connection of its own, so the picture
  // is read back (each read a round trip) until it matches or `limit`
  // passes. The host's loop does not turn meanwhile: no new frame is drawn.
  // Returns the differences of the last read.
  int Differences(const std::vector<std::uint32_t>& expected, int width, int tolerance, std::string& where,
                  std::chrono::milliseconds limit = std::chrono::seconds(5));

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
