// Linux: the editor's X11 window, whose ID is the ui:X11UI widget.

#include "framework/lv2/lv2_ui_window.h"

#include "graphics/x11/x11_window.h"

namespace olvenna {

Lv2UiWindow OpenLv2UiWindow(IGraphics& graphics, std::uintptr_t parent, double scale) {
  Lv2UiWindow result;
  std::unique_ptr<X11Window> window = X11Window::Create(graphics, parent, scale);
  if (!window) return result;
  result.mWidget = window->WindowId();
  result.mWindow = std::move(window);
  return result;
}

}  // namespace olvenna
