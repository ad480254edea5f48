#pragma once
// The graphics layer's view of the plug-in's parameters: values read
// atomically (any thread), edits sent through the plug-in's edit channel so
// that the parameter-change hook runs and the host hears of them.

#include "framework/iplug_base.h"
#include "graphics/iparam_delegate.h"

namespace olvenna {

class PlugParamDelegate final : public IParamDelegate {
 public:
  // [main-thread] `plug` must outlive this object.
  explicit PlugParamDelegate(IPlugBase& plug) : mPlug(plug) {}

  int NParams() const override { return mPlug.NParams(); }
  double ParamNormalised(int index) const override;
  double ParamDefaultNormalised(int index) const override;
  std::string ParamDisplayText(int index) const override;
  void BeginEdit(int index) override { mPlug.BeginInformHostOfParamChange(index); }
  void PerformEdit(int index, double normalised) override { mPlug.SetParameterFromGUI(index, normalised); }
  void EndEdit(int index) override { mPlug.EndInformHostOfParamChange(index); }
  bool RequestContextMenu(int index, int x, int y) override { return mPlug.RequestHostContextMenu(index, x, y); }

 private:
  IPlugBase& mPlug;
};

}  // namespace olvenna
