#pragma once
// The editor's window for an LV2 UI, and the widget a host embeds: the one
// platform part of the UI (framework/lv2/<platform>/). LV2 hosts on Linux
// embed an X11 window (ui:X11UI): the widget is its window ID, and its
// events are handled at the host's idle calls.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the host's UI thread).

#include <cstdint>
#include <memory>

#include "graphics/iwindow.h"

namespace olvenna {

class IGraphics;

class Lv2UiWindow {
 public:
  virtual ~Lv2UiWindow() = default;
  virtual IWindow& Window() = 0;
  // What the host embeds (ui:X11UI: the window ID).
  virtual std::uintptr_t Widget() const = 0;
  // Handles every event that is waiting; never blocks.
  virtual void ProcessEvents() = 0;
};

// A window for `graphics` inside the host's `parent` at `scale`; null when
// it cannot be opened.
std::unique_ptr<Lv2UiWindow> OpenLv2UiWindow(IGraphics& graphics, std::uintptr_t parent, double scale);

}  // namespace olvenna
