#pragma once
// The editor's window on Windows: a child window of the host's window,
// showing an IGraphics surface and feeding it the user's pointer input.
//
// It ticks itself: a window timer at the editor's frame rate draws what
// changed (the host's message loop delivers the timer, as every other
// message). It paints from the surface on WM_PAINT and never erases its
// background, so nothing flickers. Keys are never taken (the window does not
// take the focus), so the host's shortcuts keep working over the editor.
// Popup menus are the system's (TrackPopupMenu), opened from a message the
// window posts to itself, so that the press that asked for one has ended.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the host's UI thread).

#include <windows.h>

#include <memory>

#include "graphics/igraphics_types.h"
#include "graphics/ipopup_window.h"
#include "graphics/iwindow.h"
#include "graphics/window_policy.h"

namespace olvenna {

class IGraphics;
class Win32PopupMenu;

class Win32Window final : public IWindow, public IPopupWindowFactory {
 public:
  // A child window of `parent` at `scale`; null when it cannot be made.
  static std::unique_ptr<Win32Window> Create(IGraphics& graphics, HWND parent, double scale);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  void OnTimer() override;
  void DrawAll() override;
  void SetScale(double scale) override;
  double Scale() const override;
  int PixelWidth() const override;
  int PixelHeight() const override;

  // IPopupWindowFactory: one menu at a time, the system's.
  std::unique_ptr<IPopupWindow> OpenPopupWindow(IGraphics& owner, const PopupMenuView& menu,
                                                const IRECT& anchor) override;

  // The window's handle, for tests and tools.
  HWND Handle() const { return mWindow; }

 private:
  friend class Win32PopupMenu;

  Win32Window(IGraphics& graphics, double scale);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Copies an editor-pixel area of the surface to the window.
  void Show(const IRECT& area);
  void Paint();
  void OnButton(UINT message, WPARAM wParam, LPARAM lParam);
  void OnMove(WPARAM wParam, LPARAM lParam);
  void OnWheel(WPARAM wParam, LPARAM lParam);
  void TrackMenu();

  IGraphics& mGraphics;
  WindowPolicy mPolicy;
  HWND mWindow = nullptr;
  Win32PopupMenu* mPopup = nullptr;  // the open menu (the graphics object owns it)
  IRECT mMenuAnchor;
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);  // false once destroyed
  bool mTrackingLeave = false;
  bool mDragging = false;        // the left button went down here and holds the capture
  int mLastX = -1, mLastY = -1;  // editor pixels
};

}  // namespace olvenna
