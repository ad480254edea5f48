#pragma once
// The base of everything drawn in the editor window. A control has a draw
// rectangle and a mouse rectangle, an optional parameter and a value
// normalised to 0..1; it is owned by the graphics object's control list,
// which draws the controls first to last and offers the mouse last to first.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the window's thread), except MarkDirty and IsDirty, which are
// [any-thread] so that a worker can ask for a redraw (the actual drawing
// happens at the next frame).

#include <atomic>
#include <string>

#include "graphics/igraphics_types.h"

namespace olvenna {

class IGraphics;

class IControl {
 public:
  // `paramIdx` −1: no parameter.
  explicit IControl(const IRECT& rect, int paramIdx = -1);
  virtual ~IControl();
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // ---- mouse and keys (overridable; the defaults are the framework's) ----
  // Right button: would prompt for a value, which is disabled; else nothing.
  virtual void OnMouseDown(int x, int y, const IMouseMod& mod) {}
  virtual void OnMouseUp(int x, int y, const IMouseMod& mod) {}
  // dx, dy: movement since the previous mouse event of this press.
  virtual void OnMouseDrag(int x, int y, int dx, int dy, const IMouseMod& mod) {}
  // Back to the default value, if one was ever given, and send it.
  virtual void OnMouseDblClick(int x, int y, const IMouseMod& mod);
  // value += notches · 0.01 (· 0.001 with Shift or Ctrl), then send it.
  virtual void OnMouseWheel(int x, int y, const IMouseMod& mod, int notches);
  // Returns whether the key was handled.
  virtual bool OnKeyDown(int x, int y, int key) { return false; }
  virtual void OnMouseOver(int x, int y, const IMouseMod& mod) {}
  virtual void OnMouseOut() {}

  // ---- drawing ------------------------------------------------------------
  // Draws the control's current state; the area below is already painted.
  virtual void Draw(IGraphics& g) {}
  // The area Draw may touch (text can reach past the rectangle); a redraw of
  // this control repaints this area with everything below and above it.
  virtual IRECT DrawBounds() const { return mRECT; }
  // Called once per frame before drawing.
  virtual void OnIdle() {}

  // ---- value ---------------------------------------------------------------
  // A value from the plug-in: the first one also becomes the default (unless
  // a default was set); a different value is stored and marks the control
  // dirty. Nothing is sent back.
  virtual void SetValueFromPlug(double normalised);
  // The value to restore on a double-click; < 0 means none.
  void SetDefaultValue(double normalised) { mDefaultValue = normalised; }
  double GetValue() const { return mValue; }
  // Limits the value to 0..1 and marks the control dirty; with `send` and a
  // parameter, the value also goes to the plug-in and the host.
  void SetDirty(bool send = true);
  // [any-thread] Asks for a redraw at the next frame; sends nothing.
  void MarkDirty() { mDirty.store(true, std::memory_order_release); }
  void SetClean() { mDirty.store(false, std::memory_order_release); }
  bool IsDirty() const { return mDirty.load(std::memory_order_acquire); }

  // ---- hit test and state ----------------------------------------------------
  virtual bool IsHit(int x, int y) const { return mTargetRECT.Contains(x, y); }
  void Hide(bool hide) {
    mHide = hide;
    MarkDirty();
  }
  void GrayOut(bool gray) {
    mGrayed = gray;
    MarkDirty();
  }
  bool IsHidden() const { return mHide; }
  // Hidden or greyed controls get no mouse.
  bool TakesMouse() const { return !mHide && !mGrayed; }

  int ParamIdx() const { return mParamIdx; }
  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  // Null until the control is attached.
  IGraphics* GetGraphics() const { return mGraphics; }

 protected:
  // The parameter's current value as the editor shows it; empty without one.
  std::string ParamDisplayText() const;

  IRECT mRECT;        // draw rectangle
  IRECT mTargetRECT;  // mouse rectangle
  int mParamIdx;
  double mValue = 0.0;
  double mDefaultValue = -1.0;

 private:
  friend class IGraphics;
  IGraphics* mGraphics = nullptr;
  std::atomic<bool> mDirty{true};
  bool mHide = false;
  bool mGrayed = false;
};

}  // namespace olvenna
