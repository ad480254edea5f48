#pragma once
// A popup menu shown in a window of its own, above the editor and free to
// reach past its edges, as a desktop's menus are. The platform window makes
// them (X11: x11_popup_window.h, drawn by the graphics layer; Windows: the
// system's own menus, win32_window.h, which report their outcome through
// IGraphics::OnPopupChoice); without one, IGraphics draws menus over its
// controls instead (offscreen, tests).
//
// The graphics object keeps the menu's state (entries, highlight, the
// callback); the popup window only shows it and passes the user's input
// back through IGraphics::OnPopupPointer, OnPopupPress and OnKeyDown, in the
// menu's own coordinates (editor pixels from its top-left corner). While it
// is open it takes the pointer and the keyboard, so that a click anywhere
// else or Escape dismisses it.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates].

#include <memory>

#include "graphics/igraphics_types.h"

namespace olvenna {

class IGraphics;
class PopupMenuView;

class IPopupWindow {
 public:
  // Destroying it takes the window off the screen and gives back the
  // pointer and keyboard before returning.
  virtual ~IPopupWindow() = default;
  // The menu's look changed (its highlight): redraw it.
  virtual void Redraw() = 0;
};

class IPopupWindowFactory {
 public:
  // Shows `menu` (laid out from (0, 0)) with its top-left corner at the
  // bottom-left of `anchor` (editor pixels of `owner`), moved to stay on the
  // screen. `menu` outlives the window. Null when no window can be made.
  virtual std::unique_ptr<IPopupWindow> OpenPopupWindow(IGraphics& owner, const PopupMenuView& menu,
                                                        const IRECT& anchor) = 0;

 protected:
  ~IPopupWindowFactory() = default;
};

}  // namespace olvenna
