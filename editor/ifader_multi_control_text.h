#pragma once
// The room faders: a handle image on a track painted in the artwork, with
// the parameter's value written on (Size) or under (Depth) the handle. Only
// the handle takes the mouse; pressing it makes its centre jump to the mouse.

#include "graphics/ifader_control.h"

namespace olvenna {

class IFaderMultiControlText : public IFaderControl {
 public:
  // [main-thread] The text sits handle height / textShiftDivisor below the
  // handle's top.
  IFaderMultiControlText(int x, int y, int length, int paramIdx, const IBitmap& handle, double textShiftDivisor,
                         Direction direction, bool handleOnly, const IText& text);
  void Draw(IGraphics& g) override;
  IRECT DrawBounds() const override;
  // Where the value text is drawn at the current value.
  IRECT TextRect() const;

 private:
  double mTextShiftDivisor;
  IText mText;
};

}  // namespace olvenna
