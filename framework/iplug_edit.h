#pragma once
// The channel through which edits made in the editor reach the host. A host
// binding implements it and registers it with IPlugBase::SetEditListener;
// the plug-in calls it from the Begin/SetParameterFromGUI/End calls of
// IPlugBase, on the editor's thread (tags: framework/thread_contract.h).

namespace olvenna {

class IPlugEditListener {
 public:
  // [main-thread] The user grabbed the control of parameter `index`: the
  // host starts recording automation for it.
  virtual void BeginEdit(int index) = 0;
  // [main-thread] The parameter now holds `normalised` (0..1), already set
  // in the plug-in; the host records it.
  virtual void PerformEdit(int index, double normalised) = 0;
  // [main-thread] The user let go.
  virtual void EndEdit(int index) = 0;
  // [main-thread] A right-click at window point (x, y) on the control of
  // parameter `index`; returns whether the host showed its menu.
  virtual bool RequestContextMenu(int index, int x, int y) = 0;

 protected:
  ~IPlugEditListener() = default;
};

}  // namespace olvenna
