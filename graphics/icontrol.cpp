/*
 * Keeps a control's value in step with its parameter. Changes made by the mouse go through
 * SetDirty, which sends them on; values from the plug-in go through SetValueFromPlug, which only
 * asks for a redraw, so they are not echoed back.
 */
#include "graphics/icontrol.h"

#include <algorithm>

#include "graphics/igraphics.h"

namespace olvenna {

IControl::IControl(const IRECT& rect, int paramIdx) : mRECT(rect), mTargetRECT(rect), mParamIdx(paramIdx) {}

IControl::~IControl() = default;

void IControl::OnMouseDblClick(int x, int y, const IMouseMod& mod) {
  if (mDefaultValue < 0.0) return;
  mValue = mDefaultValue;
  SetDirty(true);
}

void IControl::OnMouseWheel(int x, int y, const IMouseMod& mod, int notches) {
  mValue += notches * (mod.Fine() ? 0.001 : 0.01);
  SetDirty(true);
}

void IControl::SetValueFromPlug(double normalised) {
  // This comes before the equality test, so that a first value equal to the current one still
  // becomes the default.
  if (mDefaultValue < 0.0) mDefaultValue = normalised;
  if (normalised == mValue) return;
  mValue = normalised;
  MarkDirty();
}

void IControl::SetDirty(bool send) {
  mValue = std::clamp(mValue, 0.0, 1.0);
  MarkDirty();
  if (send && mParamIdx >= 0 && mGraphics) mGraphics->SendParameter(*this);
}

std::string IControl::ParamDisplayText() const {
  if (mParamIdx < 0 || !mGraphics || mParamIdx >= mGraphics->Delegate().NParams()) return {};
  return mGraphics->Delegate().ParamDisplayText(mParamIdx);
}

}  // namespace olvenna
