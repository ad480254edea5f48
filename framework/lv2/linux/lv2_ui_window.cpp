// Linux: the editor's X11 window, whose ID is the ui:X11UI widget.

#include "framework/lv2/lv2_ui_window.h"

#include "graphics/x11/x11_window.h"

namespace olvenna {

namespace {

// Owns the X11 window and passes each Lv2UiWindow call on to it. The pointer is dereferenced
// unchecked, so it must never be null.
class X11UiWindow final : public Lv2UiWindow {
 public:
  explicit X11UiWindow(std::unique_ptr<X11Window> window) : mWindow(std::move(window)) {}
  IWindow& Window() override { return *mWindow; }
  std::uintptr_t Widget() const override { return mWindow->WindowId(); }
  void ProcessEvents() override { mWindow->ProcessEvents(); }

 private:
  std::unique_ptr<X11Window> mWindow;
};

}  // namespace

std::unique_ptr<Lv2UiWindow> OpenLv2UiWindow(IGraphics& graphics, std::uintptr_t parent, double scale) {
  std::unique_ptr<X11Window> window = X11Window::Create(graphics, parent, scale);
  // Create reports failure as null; passing that on here keeps a wrapper from being built around a
  // missing window.
  if (!window) return nullptr;
  return std::make_unique<X11UiWindow>(std::move(window));
}

}  // namespace olvenna
