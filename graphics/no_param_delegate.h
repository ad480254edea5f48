#pragma once
// A parameter delegate with no parameters, for graphics objects that edit
// nothing (a popup menu's own surface, a display drawn alone).
// Every call is [any-thread] (tags: framework/thread_contract.h).

#include <string>

#include "graphics/iparam_delegate.h"

namespace olvenna {

class NoParamDelegate final : public IParamDelegate {
 public:
  int NParams() const override { return 0; }
  double ParamNormalised(int) const override { return 0.0; }
  double ParamDefaultNormalised(int) const override { return 0.0; }
  std::string ParamDisplayText(int) const override { return {}; }
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override {}
  void EndEdit(int) override {}
  bool RequestContextMenu(int, int, int) override { return false; }
};

}  // namespace olvenna
