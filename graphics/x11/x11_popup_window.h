#pragma once
// A popup menu's own window on X11: override-redirect (no window manager
// places or decorates it), a child of the root window placed in root
// coordinates next to the control that opened it and kept on the screen,
// marked as a popup menu for compositors. It holds the pointer and the
// keyboard while open, so that a click anywhere else or Escape reaches it
// and dismisses the menu.
//
// It uses the editor window's X connection and visual; the editor window
// receives its events and passes them on (X11Window::OnPopupEvent). The
// menu is drawn by a graphics object of its own at the editor's scale, with
// the same drawing calls as a menu drawn over the controls.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the host's UI thread).

#include <memory>

#include "graphics/igraphics.h"
#include "graphics/ipopup_window.h"

typedef struct _XImage XImage;

namespace olvenna {

class PopupMenuView;
class X11Window;

class X11PopupWindow final : public IPopupWindow {
 public:
  // Maps the window and grabs pointer and keyboard; null when the window
  // cannot be made.
  static std::unique_ptr<X11PopupWindow> Open(X11Window& editor, IGraphics& owner, const PopupMenuView& menu,
                                              const IRECT& anchor);
  ~X11PopupWindow() override;
  X11PopupWindow(const X11PopupWindow&) = delete;
  X11PopupWindow& operator=(const X11PopupWindow&) = delete;

  void Redraw() override;
  unsigned long WindowId() const { return mWindow; }
  // Window pixels to menu coordinates (editor pixels from its corner).
  int ToMenu(int v) const;

 private:
  class Picture;  // the graphics object the menu is drawn in

  X11PopupWindow(X11Window& editor, const PopupMenuView& menu);
  bool Show(IGraphics& owner, const IRECT& anchor);

  X11Window& mEditor;
  std::unique_ptr<Picture> mPicture;
  unsigned long mWindow = 0;
  XImage* mImage = nullptr;
  bool mPointerGrabbed = false;
  bool mKeyboardGrabbed = false;
};

}  // namespace olvenna
