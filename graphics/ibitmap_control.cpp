/*
 * Picks the image frame that belongs to the control's value, and lets a switch step through the
 * frames by click.
 */
#include "graphics/ibitmap_control.h"

#include <algorithm>
#include <cmath>

#include "graphics/igraphics.h"

namespace olvenna {

IBitmapControl::IBitmapControl(int x, int y, const IBitmap& bitmap, int paramIdx)
    : IControl(IRECT(x, y, x + bitmap.W(), y + bitmap.FrameHeight()), paramIdx), mBitmap(bitmap) {}

int IBitmapControl::CurrentFrame() const {
  const int n = mBitmap.N();
  if (n < 2) return 1;
  // With 4 frames, 0.5 gives trunc(1.5 + 0.5) + 1 = frame 3.
  return std::clamp(int(std::trunc(double(n - 1) * mValue + 0.5)) + 1, 1, n);
}

void IBitmapControl::Draw(IGraphics& g) { g.DrawBitmap(mBitmap, mRECT, CurrentFrame()); }

ISwitchControl::ISwitchControl(int x, int y, int paramIdx, const IBitmap& bitmap)
    : IBitmapControl(x, y, bitmap, paramIdx) {}

void ISwitchControl::OnMouseDown(int x, int y, const IMouseMod& mod) {
  const int n = mBitmap.N();
  mValue += n < 2 ? 1.0 : 1.0 / double(n - 1);
  // The margin absorbs rounding in the summed steps, so a value just above 1 still counts as the
  // last frame; SetDirty then limits it to 1.
  if (mValue > 1.001) mValue = 0.0;
  SetDirty(true);
}

void ISwitchControl::OnMouseDblClick(int x, int y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }

}  // namespace olvenna
