/*
 * Converts between the value and the handle's place on the track: HandleRect turns a value into
 * pixels for drawing and hit tests, and SnapToMouse turns a mouse position into a value. Both work
 * with the travel, the track length minus the handle size, so that values from 0 to 1 keep the
 * handle inside the track.
 */
#include "graphics/ifader_control.h"

#include <cmath>

#include "graphics/igraphics.h"

namespace olvenna {

IFaderControl::IFaderControl(int x, int y, int length, int paramIdx, const IBitmap& handle, Direction direction,
                             bool handleOnly)
    : IControl(direction == Direction::kHorizontal ? IRECT(x, y, x + length, y + handle.FrameHeight())
                                                   : IRECT(x, y, x + handle.W(), y + length),
               paramIdx),
      mLength(length),
      mHandleSize(direction == Direction::kHorizontal ? handle.W() : handle.FrameHeight()),
      mHandle(handle),
      mDirection(direction),
      mHandleOnly(handleOnly) {}

IRECT IFaderControl::HandleRect(double v) const {
  // A track of 100 with a handle of 20 has a travel of 80, so value 0.5 moves the handle by 40.
  const int offset = int(std::trunc(double(mLength - mHandleSize) * v));
  if (mDirection == Direction::kHorizontal) {
    const int l = mRECT.L + offset;
    return IRECT(l, mRECT.T, l + mHandle.W(), mRECT.T + mHandle.FrameHeight());
  }
  const int b = mRECT.B - offset;
  return IRECT(mRECT.L, b - mHandle.FrameHeight(), mRECT.L + mHandle.W(), b);
}

void IFaderControl::Draw(IGraphics& g) { g.DrawBitmap(mHandle, HandleRect(), 1); }

bool IFaderControl::IsHit(int x, int y) const {
  return mHandleOnly ? HandleRect().Contains(x, y) : mTargetRECT.Contains(x, y);
}

void IFaderControl::SnapToMouse(int x, int y) {
  const int travel = mLength - mHandleSize;
  // A handle that fills the track cannot move; leaving here avoids a division by zero and keeps
  // the value.
  if (travel <= 0) return;
  const int half = mHandleSize / 2;
  if (mDirection == Direction::kHorizontal) {
    // Inverse of HandleRect, for the handle's centre: with travel 80 and handle 20, a press 50
    // pixels from the left gives (50 − 10) / 80 = 0.5. SetDirty limits positions past the ends.
    mValue = double(x - mRECT.L - half) / double(travel);
  } else {
    mValue = double(mRECT.B - y - half) / double(travel);
  }
  SetDirty(true);
}

void IFaderControl::OnMouseDown(int x, int y, const IMouseMod& mod) {
  if (!mod.R) SnapToMouse(x, y);
}

void IFaderControl::OnMouseDrag(int x, int y, int dx, int dy, const IMouseMod& mod) { SnapToMouse(x, y); }

}  // namespace olvenna
