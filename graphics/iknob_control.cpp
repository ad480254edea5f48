/*
 * Turns mouse travel into a change of value.
 */
#include "graphics/iknob_control.h"

namespace olvenna {

void IKnobControl::OnMouseDrag(int x, int y, int dx, int dy, const IMouseMod& mod) {
  const double gearing = mod.Fine() ? mGearing * 10.0 : mGearing;
  if (mDirection == Direction::kVertical) {
    // T - B is negative, so dragging up raises the value: -16 over 40 pixels, gearing 4, adds 0.1.
    mValue += double(dy) / double(mRECT.T - mRECT.B) / gearing;
  } else {
    mValue += double(dx) / double(mRECT.R - mRECT.L) / gearing;
  }
  SetDirty(true);
}

}  // namespace olvenna
