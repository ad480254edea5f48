/*
 * Adds the parameter's value as text to a fader whose handle the base class draws. The text
 * rectangle is derived from the handle's current rectangle, so the text follows the handle.
 */
#include "editor/ifader_multi_control_text.h"

#include <cmath>

#include "graphics/igraphics.h"

namespace olvenna {

IFaderMultiControlText::IFaderMultiControlText(int x, int y, int length, int paramIdx, const IBitmap& handle,
                                               double textShiftDivisor, Direction direction, bool handleOnly,
                                               const IText& text)
    : IFaderControl(x, y, length, paramIdx, handle, direction, handleOnly),
      mTextShiftDivisor(textShiftDivisor),
      mText(text) {}

IRECT IFaderMultiControlText::TextRect() const {
  const IRECT h = HandleRect();
  // A larger divisor moves the text less: height 24 and divisor 2 shift it 12 pixels down. The
  // divisor must not be zero.
  const double s = double(mHandle.FrameHeight()) / mTextShiftDivisor;
  return IRECT(h.L, int(std::trunc(h.T + s)), h.R, int(std::trunc(h.B + s)));
}

void IFaderMultiControlText::Draw(IGraphics& g) {
  // The handle goes first so that the text lies on top of it.
  IFaderControl::Draw(g);
  const std::string text = ParamDisplayText();
  if (text.empty()) return;
  g.DrawIText(mText, text, TextRect());
}

// The value text is centred on the handle and may be wider than it.
IRECT IFaderMultiControlText::DrawBounds() const {
  const IRECT t = TextRect();
  return mRECT.Padded(12, 0).Union(IRECT(mRECT.L - 12, t.T, mRECT.R + 12, t.T + mText.mSize + 2));
}

}  // namespace olvenna
