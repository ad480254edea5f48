#pragma once
// The editor's view as the binding sees it. The view is platform code
// (framework/vst3/<platform>/): the window inside the host's, and the way
// it is ticked. The binding asks the platform for a new one and, while its
// window is open, needs only two things of it: the object the host knows
// it by (for the host's context menus) and its content scale.
// Threads: tags of framework/thread_contract.h.

#include "pluginterfaces/gui/iplugview.h"

namespace olvenna {

class IGraphics;
class IPlugVST3;

class IVst3OpenView {
 public:
  // [main-thread]
  virtual Steinberg::IPlugView* PlugView() = 0;
  // [main-thread] Window pixels per editor pixel.
  virtual double Scale() const = 0;

 protected:
  ~IVst3OpenView() = default;
};

// [main-thread, allocates] A new view of `graphics` for `owner`, with one
// reference for the caller; null where the platform has no editor window.
Steinberg::IPlugView* CreateVst3EditorView(IPlugVST3& owner, IGraphics& graphics);

}  // namespace olvenna
