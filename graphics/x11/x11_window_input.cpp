// X events of the editor window turned into IGraphics calls: buttons 1 and
// 3 press and release, 4 and 5 are wheel notches, motion is a drag while a
// button is held. X reports no double-clicks, so a second left press close
// in time and place to the first becomes one. While a button is held the
// server keeps sending the pointer's events to this window (the implicit
// grab of a press), so a drag continues outside it.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>

#include "graphics/igraphics.h"
#include "graphics/x11/x11_popup_window.h"
#include "graphics/x11/x11_window.h"

namespace olvenna {

namespace {

constexpr unsigned long kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;  // window pixels
constexpr int kWheelNotch = 120;

IMouseMod ModifiersOf(unsigned int state, unsigned int button = 0) {
  IMouseMod mod;
  mod.L = (state & Button1Mask) || button == Button1;
  mod.R = (state & Button3Mask) || button == Button3;
  mod.S = state & ShiftMask;
  mod.C = state & ControlMask;
  mod.A = state & Mod1Mask;
  return mod;
}

int KeyOf(KeySym sym) {
  switch (sym) {
    case XK_Escape: return kKeyEscape;
    case XK_Return:
    case XK_KP_Enter: return kKeyReturn;
    case XK_Up: return kKeyUp;
    case XK_Down: return kKeyDown;
    default: return kKeyOther;
  }
}

}  // namespace

void X11Window::ProcessEvents() {
  while (XPending(mDisplay) > 0) {
    XEvent event;
    XNextEvent(mDisplay, &event);
    HandleEvent(event);
  }
  if (!mExposed.Empty()) {
    const double scale = mGraphics.Scale();
    Show(IRECT(mPolicy.ToEditor(mExposed.L), mPolicy.ToEditor(mExposed.T), int(std::ceil(mExposed.R / scale)),
               int(std::ceil(mExposed.B / scale))));
    mExposed = IRECT();
  }
  // What the input changed is shown now rather than at the next tick.
  if (mInputSeen) {
    mInputSeen = false;
    Show(mGraphics.Tick());
  }
  UpdateKeyInterest();
  XFlush(mDisplay);
}

void X11Window::HandleEvent(const XEvent& e) {
  if (mPopup && e.xany.window == mPopup->WindowId()) {
    OnPopupEvent(e);
    return;
  }
  if (e.xany.window != mWindow) return;
  switch (e.type) {
    case Expose:
      mExposed = mExposed.Union(
          IRECT(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height));
      break;
    case ButtonPress: OnButtonPress(e); break;
    case ButtonRelease: OnButtonRelease(e); break;
    case MotionNotify: OnMotion(e); break;
    case EnterNotify:
    case LeaveNotify: OnCrossing(e); break;
    case KeyPress: OnKey(e); break;
    case DestroyNotify: mGone = true; break;
    default: break;
  }
}

void X11Window::OnButtonPress(const XEvent& event) {
  const XButtonEvent& e = event.xbutton;
  const int x = mPolicy.ToEditor(e.x), y = mPolicy.ToEditor(e.y);
  mLastX = x, mLastY = y;
  mInputSeen = true;
  if (e.button == Button4 || e.button == Button5) {
    mGraphics.OnMouseWheel(x, y, ModifiersOf(e.state), e.button == Button4 ? kWheelNotch : -kWheelNotch);
    return;
  }
  if (e.button != Button1 && e.button != Button3) return;
  const IMouseMod mod = ModifiersOf(e.state, e.button);
  const bool dbl = e.button == Button1 && !mLastPressWasDouble && e.time - mLastPressTime <= kDoubleClickMs &&
                   std::abs(e.x - mLastPressX) <= kDoubleClickSlop && std::abs(e.y - mLastPressY) <= kDoubleClickSlop;
  if (e.button == Button1) {
    mLastPressTime = e.time, mLastPressX = e.x, mLastPressY = e.y;
    mLastPressWasDouble = dbl;
  }
  // A press that opened a menu has ended with it; the next press on the
  // editor comes after the menu, never as the second half of a double-click
  // (nor its first half).
  if (mPolicy.Press(x, y, mod, dbl)) mLastPressTime = 0, mLastPressX = mLastPressY = -1000;
}

void X11Window::OnButtonRelease(const XEvent& event) {
  const XButtonEvent& e = event.xbutton;
  if (e.button != Button1 && e.button != Button3) return;
  const int x = mPolicy.ToEditor(e.x), y = mPolicy.ToEditor(e.y);
  mLastX = x, mLastY = y;
  mInputSeen = true;
  // The state still lists the button being released.
  IMouseMod mod = ModifiersOf(e.state);
  mGraphics.OnMouseUp(x, y, mod);
}

bool X11Window::MotionFollows(unsigned long window) const {
  if (XEventsQueued(mDisplay, QueuedAlready) == 0) return false;
  XEvent next;
  XPeekEvent(mDisplay, &next);
  return next.type == MotionNotify && next.xmotion.window == window;
}

void X11Window::OnMotion(const XEvent& event) {
  // Only the newest of a run of motions counts; knobs follow the distance
  // from the last position seen, so nothing is lost.
  if (MotionFollows(mWindow)) return;
  const XMotionEvent& e = event.xmotion;
  const int x = mPolicy.ToEditor(e.x), y = mPolicy.ToEditor(e.y);
  if (x == mLastX && y == mLastY) return;
  mLastX = x, mLastY = y;
  mInputSeen = true;
  const IMouseMod mod = ModifiersOf(e.state);
  if (e.state & (Button1Mask | Button3Mask)) {
    mGraphics.OnMouseDrag(x, y, mod);
  } else {
    mGraphics.OnMouseMove(x, y, mod);
  }
}

void X11Window::OnCrossing(const XEvent& event) {
  const XCrossingEvent& e = event.xcrossing;
  if (e.mode != NotifyNormal) return;  // grabs and ungrabs, not the pointer moving
  mInputSeen = true;
  if (e.type == EnterNotify) {
    mLastX = mPolicy.ToEditor(e.x), mLastY = mPolicy.ToEditor(e.y);
    if (!(e.state & (Button1Mask | Button3Mask))) mGraphics.OnMouseMove(mLastX, mLastY, ModifiersOf(e.state));
  } else if (!(e.state & (Button1Mask | Button3Mask))) {
    mGraphics.OnMouseOut();  // a drag keeps its knob highlighted until the release
  }
}

// The menu's window: motion moves the highlight, a press chooses the entry
// under it or (outside the menu: the window holds the pointer) dismisses
// the menu, keys navigate. Releases are left alone: the one of the press
// that opened the menu arrives here too. The menu may close (and its window
// go) inside any of these calls.
void X11Window::OnPopupEvent(const XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) mPopup->Redraw();
      break;
    case MotionNotify: {
      if (MotionFollows(event.xmotion.window)) return;
      mGraphics.OnPopupPointer(mPopup->ToMenu(event.xmotion.x), mPopup->ToMenu(event.xmotion.y));
      break;
    }
    case ButtonPress:
      if (event.xbutton.button != Button1 && event.xbutton.button != Button3) return;
      mInputSeen = true;
      mGraphics.OnPopupPress(mPopup->ToMenu(event.xbutton.x), mPopup->ToMenu(event.xbutton.y));
      break;
    case KeyPress: {
      XKeyEvent e = event.xkey;
      const int key = KeyOf(XLookupKeysym(&e, 0));
      if (key == kKeyOther) return;
      mInputSeen = true;
      mGraphics.OnKeyDown(mLastX, mLastY, key);
      break;
    }
    default: break;
  }
}

void X11Window::OnKey(const XEvent& event) {
  XKeyEvent e = event.xkey;
  const int key = KeyOf(XLookupKeysym(&e, 0));
  if (key == kKeyOther) return;
  mInputSeen = true;
  mGraphics.OnKeyDown(mLastX, mLastY, key);
}

}  // namespace olvenna
