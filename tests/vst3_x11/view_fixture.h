#pragma once
// A test host with the editor open: one plug-in instance from the built
// bundle, a parent window on the X server, the host's run loop and frame,
// and a recording component handler; beside it, the editor offscreen
// (view_support/offscreen_editor.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "view_support/offscreen_editor.h"
#include "vst3_x11/host_view_objects.h"
#include "vst3/hosted_plugin.h"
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
