#pragma once
// The editor's window on X11: a child of the host's window on a connection
// of its own (a plug-in never shares the host's Display), marked as an
// XEmbed client, showing the IGraphics surface with XPutImage and turning X
// pointer and key events into IGraphics calls.
//
// Drawing: the surface's pixels go to the server as they are (a 24-bit
// TrueColor visual with 32-bit pixels has the surface's byte layout). At a
// content scale the graphics object draws at that scale itself, so the
// window shows the surface pixel for pixel at every scale.
//
// Popup menus open in override-redirect windows of their own on the same
// connection (x11_popup_window.h); their events arrive here and go on to
// the graphics object.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the host's UI thread).

#include <memory>

#include "graphics/igraphics_types.h"
#include "graphics/ipopup_window.h"
#include "graphics/iwindow.h"
#include "graphics/window_policy.h"
#include "graphics/x11/x11_event_source.h"

typedef struct _XDisplay Display;
typedef struct _XImage XImage;
typedef struct _XGC* GC;
union _XEvent;

namespace olvenna {

class X11PopupWindow;

class X11Window final : public IWindow, public IX11EventSource, public IPopupWindowFactory {
 public:
  // Opens a connection to $DISPLAY and a window inside `parent`; null when
  // the server cannot be reached or offers no 24-bit TrueColor visual.
  static std::unique_ptr<X11Window> Create(IGraphics& graphics, unsigned long parent, double scale);
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  void OnTimer() override;
  void DrawAll() override;
  void SetScale(double scale) override;
  double Scale() const override;
  int PixelWidth() const override;
  int PixelHeight() const override;

  // IX11EventSource: the host's loop watches this window's connection.
  int EventFd() const override;
  void ProcessEvents() override;

  // IPopupWindowFactory: one menu at a time.
  std::unique_ptr<IPopupWindow> OpenPopupWindow(IGraphics& owner, const PopupMenuView& menu,
                                                const IRECT& anchor) override;

  // The X window ID, for tests and tools.
  unsigned long WindowId() const { return mWindow; }

 private:
  friend class X11PopupWindow;

  X11Window(IGraphics& graphics, Display* display, double scale);
  bool Open(unsigned long parent);
  bool MakeImage();
  void DestroyWindowSafely();
  // The open menu's window is going (called from its destructor).
  void PopupClosed(X11PopupWindow* popup);
  // Copies an editor-pixel area of the surface to the window.
  void Show(const IRECT& area);

  // ---- input (x11_window_input.cpp) ----
  void HandleEvent(const _XEvent& event);
  void OnButtonPress(const _XEvent& e);
  void OnButtonRelease(const _XEvent& e);
  void OnMotion(const _XEvent& e);
  void OnCrossing(const _XEvent& e);
  void OnKey(const _XEvent& e);
  void OnPopupEvent(const _XEvent& e);
  // A later motion event is waiting: this one can be skipped.
  bool MotionFollows(unsigned long window) const;
  // Keys are taken only while a popup menu is open; otherwise they go on to
  // the host's window (its shortcuts keep working over the editor).
  void UpdateKeyInterest();

  IGraphics& mGraphics;
  WindowPolicy mPolicy;
  Display* mDisplay;
  unsigned long mWindow = 0;
  unsigned long mColormap = 0;
  void* mVisual = nullptr;
  GC mGc = nullptr;
  XImage* mImage = nullptr;          // over the graphics object's surface
  X11PopupWindow* mPopup = nullptr;  // the open menu's window (the graphics object owns it)

  bool mGone = false;        // destroyed along with the host's window
  bool mInputSeen = false;   // redraw at the end of the event batch
  bool mTakingKeys = false;  // KeyPress selected on the window
  IRECT mExposed;            // window pixels waiting to be repainted
  // The last left press, for double-clicks (X reports single presses only).
  unsigned long mLastPressTime = 0;
  int mLastPressX = -1000, mLastPressY = -1000;
  bool mLastPressWasDouble = false;
  int mLastX = 0, mLastY = 0;  // editor pixels
};

}  // namespace olvenna
