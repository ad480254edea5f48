/*
 * Draws a knob's moving parts over a body already painted in the artwork, and reacts to wheel and
 * hover. The inherited mValue sets the angle in DotCentre, and Draw reads it again for each paint.
 * Hovering changes only two scale factors, which Draw applies to the dot and the text, so the
 * stored text style and rectangle stay as constructed.
 */
#include "editor/icircle_knob_multi_control_text.h"

#include <cmath>
#include <numbers>

#include "graphics/igraphics.h"

namespace olvenna {

namespace {

constexpr double kGearing = 6.0;
constexpr double kDotRadius = 0.8;  // of the knob's radius
// The header's initial mDotScale and mTextScale repeat the resting values here, so change both
// places together.
constexpr double kDotScale = 0.15, kDotScaleOver = 0.2;
constexpr double kTextScale = 1.0, kTextScaleOver = 1.15;
constexpr double kAngleMin = 3.0 * std::numbers::pi / 4.0, kAngleMax = 9.0 * std::numbers::pi / 4.0;

// Value text across the knob's centre: from size·9/17 above it to 11 below.
IRECT TextRectFor(const IRECT& r, int size) {
  // Centre 100 and size 12 give 100 − 6.35, cut to 93, so the text runs from 93 to 111.
  const int m = (r.T + r.B) / 2;
  const int t = static_cast<int>(float(m) - float(size) * 9.0f / 17.0f);
  return IRECT(r.L, t, r.R, m + 11);
}

}  // namespace

ICircleKnobMultiControlText::ICircleKnobMultiControlText(int x, int y, int r, int paramIdx, const IText& text,
                                                         const IColor& color)
    : IKnobControl(IRECT(x - r, y - r, x + r, y + r), paramIdx, Direction::kVertical, kGearing),
      mText(text),
      mTextRect(TextRectFor(mRECT, text.mSize)),
      mColor(color),
      mCX(x),
      mCY(y),
      mRadius(r) {}

void ICircleKnobMultiControlText::DotCentre(double& cx, double& cy) const {
  const double angle = kAngleMin + mValue * (kAngleMax - kAngleMin);
  const double rho = kDotRadius * mRadius;
  // Screen y grows downwards, so a growing angle turns clockwise. Truncation puts the dot on a
  // whole pixel: centre (100, 100), radius 20 and value 0 give (88, 111).
  cx = std::trunc(std::cos(angle) * rho + mCX);
  cy = std::trunc(std::sin(angle) * rho + mCY);
}

void ICircleKnobMultiControlText::Draw(IGraphics& g) {
  double cx, cy;
  DotCentre(cx, cy);
  const double d = kDotRadius * mRadius * mDotScale;
  g.FillCircle(float(cx), float(cy), float(d), mColor);
  g.FillCircle(float(cx), float(cy), float(d * 0.5), InvertColor(mColor));
  const std::string text = ParamDisplayText();
  if (text.empty()) return;
  g.DrawIText(mText.WithSize(int(mText.mSize * mTextScale)), text, mTextRect);
}

// The text may be wider than the knob and grows under the mouse.
IRECT ICircleKnobMultiControlText::DrawBounds() const {
  return mRECT.Union(mTextRect.Padded(16, 0)).Union(IRECT(mTextRect.L, mTextRect.T, mTextRect.R, mTextRect.T + 16));
}

void ICircleKnobMultiControlText::OnMouseWheel(int x, int y, const IMouseMod& mod, int notches) {
  mValue += notches * (mod.Fine() ? 0.001 : 0.01);
  SetDirty(true);
}

void ICircleKnobMultiControlText::SetScales(double dot, double text) {
  // Repeated mouse-over calls with unchanged scales ask for no redraw.
  if (mDotScale == dot && mTextScale == text) return;
  mDotScale = dot;
  mTextScale = text;
  MarkDirty();
}

void ICircleKnobMultiControlText::OnMouseOver(int x, int y, const IMouseMod& mod) {
  SetScales(kDotScaleOver, kTextScaleOver);
}

void ICircleKnobMultiControlText::OnMouseOut() { SetScales(kDotScale, kTextScale); }

}  // namespace olvenna
