#pragma once
// The editor's knob: the body is painted in the artwork; the control draws
// an indicator dot on a 270° clockwise sweep (135° at 0, straight up at 0.5,
// 405° at 1) and the parameter's value as text across the centre. Under the
// mouse the dot and the text grow. Dragging up turns it up, 2r · 6 pixels
// for the whole range (ten times finer with Shift or Ctrl); the wheel moves
// it by 1 % (0.1 %); a double-click restores the parameter's default.

#include "graphics/iknob_control.h"

namespace olvenna {

class ICircleKnobMultiControlText : public IKnobControl {
 public:
  // [main-thread] Centre (x, y), radius r: rectangle (x − r, y − r, x + r, y + r).
  ICircleKnobMultiControlText(int x, int y, int r, int paramIdx, const IText& text, const IColor& color);

  void Draw(IGraphics& g) override;
  IRECT DrawBounds() const override;
  void OnMouseWheel(int x, int y, const IMouseMod& mod, int notches) override;
  void OnMouseOver(int x, int y, const IMouseMod& mod) override;
  void OnMouseOut() override;

  const IRECT& TextRect() const { return mTextRect; }
  // Centre of the indicator dot at the current value.
  void DotCentre(double& cx, double& cy) const;

 private:
  void SetScales(double dot, double text);

  IText mText;
  IRECT mTextRect;
  IColor mColor;
  double mCX, mCY, mRadius;
  double mDotScale = 0.15;
  double mTextScale = 1.0;
};

}  // namespace olvenna
