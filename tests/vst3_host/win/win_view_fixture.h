#pragma once
// A Windows test host with the editor open: one plug-in instance from the
// built bundle (loaded with LoadLibraryW), a top-level window of the test's
// own as the host's window, a frame that answers resize requests and a
// recording component handler; messages are pumped only when the test says
// so, on its own thread, as a host's UI thread would; beside it, the editor
// offscreen (view_support/offscreen_editor.h).

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "view_support/offscreen_editor.h"
#include "vst3_host/host_editor_objects.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {

// The host's frame: answers a resize request by calling the view's onSize
// from inside it, as JUCE-based hosts do. No run loop: Windows windows run
// from the host's message loop.
class WinPlugFrame final : public Steinberg::IPlugFrame {
 public:
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

 private:
  HostRefCount mRefs;
};

// Runs the thread's messages for `ms` milliseconds, or until `done` holds.
void PumpMessages(int ms, const std::function<bool()>& done = nullptr);

// The counts a leak would raise: the process's GDI and USER objects and
// the memory it has committed (a forgotten surface alone is 2.3 MB at
// scale 1).
struct HandleCounts {
  DWORD gdi = 0, user = 0;
  SIZE_T committedBytes = 0;
};
HandleCounts CurrentHandleCounts();

class WinViewHost {
 public:
  // A new instance, set up at kRate.
  WinViewHost();
  ~WinViewHost();

  // createView, setFrame, the content scale (when not 1), attached; then
  // messages for a few frames.
  bool Open(double scale = 1.0);
  // The same without the messages: what a host waits for.
  bool Attach(double scale = 1.0);
  void Close();
  // The editor's window inside the host's (null when none or several).
  HWND Editor() const;
  // The editor's window as the screen shows it, 0xRRGGBB per pixel.
  std::vector<std::uint32_t> Capture(int& width, int& height) const;

  RecordingComponentHandler handler;
  WinPlugFrame frame;
  std::unique_ptr<HostedPlugin> plugin;
  Steinberg::IPlugView* view = nullptr;
  HWND parent = nullptr;
};

}  // namespace olvenna::test
