/*
 * Shows a popup menu in an X window of its own, drawn by a private graphics object whose single
 * control forwards to the menu view. Open builds that object; Show then places the window, wraps
 * the surface in an XImage, maps the window, grabs input and paints. Redraw repeats the drawing
 * and copies it across. The connection, colormap and graphics context belong to the editor window,
 * so a popup must be destroyed before the editor releases them.
 */
#include "graphics/x11/x11_popup_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>

#include "graphics/no_param_delegate.h"
#include "graphics/popup_menu_view.h"
#include "graphics/window_policy.h"
#include "graphics/x11/x11_image.h"
#include "graphics/x11/x11_window.h"

namespace olvenna {

namespace {

class MenuControl final : public IControl {
 public:
  explicit MenuControl(const PopupMenuView& menu) : IControl(menu.Rect()), mMenu(menu) {}
  void Draw(IGraphics& g) override { mMenu.Draw(g); }

 private:
  // Held by reference, so the menu view must outlive the popup that draws it.
  const PopupMenuView& mMenu;
};

constexpr long kPopupEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;

}  // namespace

class X11PopupWindow::Picture {
 public:
  // An empty menu still gets a 1 by 1 surface, since X refuses a window without width or height.
  Picture(const PopupMenuView& menu, double scale)
      : graphics(params, std::max(menu.Rect().W(), 1), std::max(menu.Rect().H(), 1)) {
    graphics.SetScale(scale);
    graphics.AttachControl(std::make_unique<MenuControl>(menu));
  }
  NoParamDelegate params;  // the menu edits nothing itself
  IGraphics graphics;
};

X11PopupWindow::X11PopupWindow(X11Window& editor, const PopupMenuView& menu)
    : mEditor(editor), mPicture(std::make_unique<Picture>(menu, editor.Scale())) {}

std::unique_ptr<X11PopupWindow> X11PopupWindow::Open(X11Window& editor, IGraphics& owner, const PopupMenuView& menu,
                                                     const IRECT& anchor) {
  std::unique_ptr<X11PopupWindow> popup(new X11PopupWindow(editor, menu));
  // On failure the destructor releases whatever Show had already made.
  if (!popup->Show(owner, anchor)) return nullptr;
  return popup;
}

bool X11PopupWindow::Show(IGraphics& owner, const IRECT& anchor) {
  Display* d = mEditor.mDisplay;
  IGraphics& g = mPicture->graphics;
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  int originX = 0, originY = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, mEditor.mWindow, root, 0, 0, &originX, &originY, &child)) return false;
  // Below the anchor; above it when there is no room below; always inside
  // the screen.
  const double s = owner.Scale();
  const int w = g.PixelWidth(), h = g.PixelHeight();
  const int screenW = DisplayWidth(d, screen), screenH = DisplayHeight(d, screen);
  int x = originX + int(std::lround(anchor.L * s));
  int y = originY + int(std::lround(anchor.B * s));
  if (y + h > screenH) {
    // With the origin at 900, scale 1, an anchor from 80 to 100, a menu 200 high and a screen of
    // 1080, y is 1000 and would end at 1200, so the menu goes to 780.
    const int above = originY + int(std::lround(anchor.T * s)) - h;
    y = above >= 0 ? above : std::max(0, screenH - h);
  }
  // The inner max keeps the clamp's bounds in order when the menu is wider than the screen; it
  // then starts at 0.
  x = std::clamp(x, 0, std::max(0, screenW - w));

  XSetWindowAttributes attrs{};
  // The visual can differ from the root's, and creation then fails with BadMatch unless colormap
  // and border pixel are given.
  attrs.colormap = mEditor.mColormap;
  attrs.border_pixel = 0;
  attrs.background_pixmap = None;
  attrs.override_redirect = True;
  attrs.save_under = True;
  attrs.event_mask = kPopupEvents;
  mWindow = XCreateWindow(
      d, root, x, y, unsigned(w), unsigned(h), 0, 24, InputOutput, static_cast<Visual*>(mEditor.mVisual),
      CWColormap | CWBorderPixel | CWBackPixmap | CWOverrideRedirect | CWSaveUnder | CWEventMask, &attrs);
  if (!mWindow) return false;
  const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const Atom menuType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  XChangeProperty(d, mWindow, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&menuType),
                  1);
  XSetTransientForHint(d, mWindow, mEditor.mWindow);
  g.DrawAll();
  mImage = WrapSurfacePixels(d, mEditor.mVisual, g.Pixels());
  // Mapped before the grabs, because X refuses to grab for a window that is not viewable.
  XMapRaised(d, mWindow);
  // A press on the editor opened the menu; its grab becomes the menu's, so
  // that the next click anywhere, or a key, comes here.
  mPointerGrabbed = XGrabPointer(d, mWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  mKeyboardGrabbed = XGrabKeyboard(d, mWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  Redraw();
  return mImage != nullptr;
}

X11PopupWindow::~X11PopupWindow() {
  Display* d = mEditor.mDisplay;
  if (mPointerGrabbed) XUngrabPointer(d, CurrentTime);
  if (mKeyboardGrabbed) XUngrabKeyboard(d, CurrentTime);
  if (mWindow) XDestroyWindow(d, mWindow);
  XFlush(d);
  UnwrapSurfacePixels(mImage);
  mEditor.PopupClosed(this);
}

// During the pointer grab, positions outside the window are still relative to its corner, so the
// result can be negative or beyond the menu's size.
int X11PopupWindow::ToMenu(int v) const { return WindowToEditor(v, mPicture->graphics.Scale()); }

void X11PopupWindow::Redraw() {
  if (!mImage) return;
  IGraphics& g = mPicture->graphics;
  g.DrawAll();
  g.Pixels();  // drawing finished
  XPutImage(mEditor.mDisplay, mWindow, mEditor.mGc, mImage, 0, 0, 0, 0, unsigned(g.PixelWidth()),
            unsigned(g.PixelHeight()));
  XFlush(mEditor.mDisplay);
}

}  // namespace olvenna
