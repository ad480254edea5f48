/*
 * Answers parameter reads from the plug-in's own objects, with a fixed fallback when GetParam
 * returns null.
 */
#include "editor/plug_param_delegate.h"

namespace olvenna {

double PlugParamDelegate::ParamNormalised(int index) const {
  const IParam* p = mPlug.GetParam(index);
  return p ? p->GetNormalised() : 0.0;
}

double PlugParamDelegate::ParamDefaultNormalised(int index) const {
  const IParam* p = mPlug.GetParam(index);
  // Negative, so it cannot be confused with a default of 0.
  return p ? p->GetDefaultNormalised() : -1.0;
}

std::string PlugParamDelegate::ParamDisplayText(int index) const {
  const IParam* p = mPlug.GetParam(index);
  return p ? p->CurrentValueText() : std::string();
}

}  // namespace olvenna
