// Routing of mouse and key events: the open popup menu takes everything
// (a menu in a window of its own gets its pointer input through
// OnPopupPointer and OnPopupPress; a press on the editor then dismisses it);
// otherwise a press goes to the topmost control that accepts it, which then
// holds the mouse until the release.

#include "graphics/igraphics.h"
#include "graphics/ipopup_window.h"
#include "graphics/popup_menu_view.h"

namespace olvenna {

namespace {
constexpr int kWheelDeltaPerNotch = 120;
}  // namespace

IControl* IGraphics::ControlAt(int x, int y) const {
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    if ((*it)->TakesMouse() && (*it)->IsHit(x, y)) return it->get();
  }
  return nullptr;
}

void IGraphics::BeginGesture(IControl& control) {
  EndGesture();
  mCaptured = &control;
  const int p = control.ParamIdx();
  if (p >= 0 && p < mDelegate.NParams()) {
    mGestureParam = p;
    mDelegate.BeginEdit(p);
  }
}

void IGraphics::EndGesture() {
  if (mGestureParam >= 0) mDelegate.EndEdit(mGestureParam);
  mGestureParam = -1;
  mCaptured = nullptr;
}

void IGraphics::OnMouseDown(int x, int y, const IMouseMod& mod) {
  mLastX = x, mLastY = y;
  if (mPopup) {
    ClosePopup(mPopupWindow ? -1 : mPopup->EntryAt(x, y));
    return;
  }
  if (IControl* c = PressTarget(x, y, mod)) c->OnMouseDown(x, y, mod);
}

IControl* IGraphics::PressTarget(int x, int y, const IMouseMod& mod) {
  IControl* c = ControlAt(x, y);
  if (!c) return nullptr;
  // The host's menu for the parameter (automation, MIDI learn, ...) instead
  // of the control's own handling.
  if (mod.R && c->ParamIdx() >= 0) {
    mDelegate.RequestContextMenu(c->ParamIdx(), x, y);
    return nullptr;
  }
  BeginGesture(*c);
  return c;
}

void IGraphics::OnMouseDblClick(int x, int y, const IMouseMod& mod) {
  mLastX = x, mLastY = y;
  if (mPopup) {
    OnMouseDown(x, y, mod);
    return;
  }
  if (IControl* c = PressTarget(x, y, mod)) c->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseUp(int x, int y, const IMouseMod& mod) {
  IControl* c = mCaptured;
  if (c) c->OnMouseUp(x, y, mod);
  EndGesture();
  mLastX = x, mLastY = y;
  if (!mPopup && mHandleMouseOver) UpdateMouseOver(x, y, mod);
}

void IGraphics::OnMouseDrag(int x, int y, const IMouseMod& mod) {
  const int dx = x - mLastX, dy = y - mLastY;
  mLastX = x, mLastY = y;
  if (mPopup) {
    if (!mPopupWindow) OnPopupPointer(x, y);
    return;
  }
  if (mCaptured && (dx != 0 || dy != 0)) mCaptured->OnMouseDrag(x, y, dx, dy, mod);
}

void IGraphics::OnMouseMove(int x, int y, const IMouseMod& mod) {
  mLastX = x, mLastY = y;
  if (mPopup) {
    if (!mPopupWindow) OnPopupPointer(x, y);
    return;
  }
  if (mHandleMouseOver && !mCaptured) UpdateMouseOver(x, y, mod);
}

void IGraphics::UpdateMouseOver(int x, int y, const IMouseMod& mod) {
  IControl* c = ControlAt(x, y);
  if (c != mMouseOver && mMouseOver) mMouseOver->OnMouseOut();
  mMouseOver = c;
  if (c) c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseWheel(int x, int y, const IMouseMod& mod, int delta) {
  if (mPopup) return;
  const int notches = delta / kWheelDeltaPerNotch;  // truncated toward zero
  if (notches == 0) return;
  IControl* c = mCaptured ? mCaptured : ControlAt(x, y);
  if (c) c->OnMouseWheel(x, y, mod, notches);
}

void IGraphics::OnMouseOut() {
  if (mPopup) return;
  for (auto& c : mControls) c->OnMouseOut();
  mMouseOver = nullptr;
}

bool IGraphics::OnKeyDown(int x, int y, int key) {
  if (mPopup) {
    if (key == kKeyEscape)
      ClosePopup(-1);
    else if (key == kKeyReturn)
      ClosePopup(mPopup->Highlight());
    else if ((key == kKeyUp || key == kKeyDown) && mPopup->MoveHighlight(key == kKeyUp ? -1 : 1))
      PopupChanged();
    return true;  // a menu takes every key while it is open
  }
  IControl* c = ControlAt(x, y);
  return c && c->OnKeyDown(x, y, key);
}

}  // namespace olvenna
