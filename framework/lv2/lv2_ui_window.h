#pragma once
// The editor's window for an LV2 UI, and the widget a host embeds: the one
// platform part of the UI (framework/lv2/<platform>/). LV2 hosts on Linux
// embed an X11 window (ui:X11UI): the widget is its window ID.
//
// Threads (tags: framework/thread_contract.h): [main-thread, allocates]
// (the host's UI thread).

#include <cstdint>
#include <memory>

#include "graphics/iwindow.h"

namespace olvenna {

class IGraphics;

struct Lv2UiWindow {
  std::unique_ptr<IWindow> mWindow;  // null when it could not be opened
  std::uintptr_t mWidget = 0;
};

// A window for `graphics` inside the host's `parent` at `scale`.
Lv2UiWindow OpenLv2UiWindow(IGraphics& graphics, std::uintptr_t parent, double scale);

}  // namespace olvenna
