#pragma once
// A fader: a handle image that travels `length` pixels along a track. The
// handle's centre jumps to the mouse when pressed and follows it. With
// handle-only on, only the handle (at the current value) takes the mouse.
//
// Threads (tags: framework/thread_contract.h): like every control, every
// call is [main-thread, allocates].

#include "graphics/ibitmap.h"
#include "graphics/icontrol.h"

namespace olvenna {

class IFaderControl : public IControl {
 public:
  enum class Direction { kVertical, kHorizontal };
  // Horizontal: rectangle (x, y, x + length, y + handle height); vertical:
  // (x, y, x + handle width, y + length). Value 0 is left (bottom).
  IFaderControl(int x, int y, int length, int paramIdx, const IBitmap& handle,
                Direction direction = Direction::kHorizontal, bool handleOnly = false);
  void Draw(IGraphics& g) override;
  bool IsHit(int x, int y) const override;
  void OnMouseDown(int x, int y, const IMouseMod& mod) override;
  void OnMouseDrag(int x, int y, int dx, int dy, const IMouseMod& mod) override;
  // Wheel only while the mouse is over the handle (the hit test), as usual.

  // Where the handle is drawn at value v.
  IRECT HandleRect(double v) const;
  IRECT HandleRect() const { return HandleRect(mValue); }

 protected:
  void SnapToMouse(int x, int y);

  int mLength;
  int mHandleSize;  // the handle's extent along the travel
  IBitmap mHandle;
  Direction mDirection;
  bool mHandleOnly;
};

}  // namespace olvenna
