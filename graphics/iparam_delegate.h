#pragma once
// The graphics layer's only window onto the parameters it edits: values are
// read here and edits leave through here. The editor implements it over the
// plug-in; tests implement it with a table. The graphics layer knows nothing
// else of what the parameters mean.

#include <string>

namespace olvenna {

class IParamDelegate {
 public:
  // [any-thread] Number of parameters; indices are 0..NParams()−1.
  virtual int NParams() const = 0;
  // [any-thread] The current value, normalised to 0..1. The
  // graphics layer polls it at every frame to follow changes made elsewhere.
  virtual double ParamNormalised(int index) const = 0;
  // [any-thread] The value a double-click restores.
  virtual double ParamDefaultNormalised(int index) const = 0;
  // [main-thread, allocates] The current value as the editor shows it.
  virtual std::string ParamDisplayText(int index) const = 0;

  // [main-thread] One edit gesture: Begin at mouse down, Perform for each
  // new value while dragging, End at mouse up. A host records automation
  // only between Begin and End. Perform sets the parameter (which runs the
  // plug-in's parameter-change hook) and tells the host.
  virtual void BeginEdit(int index) = 0;
  virtual void PerformEdit(int index, double normalised) = 0;
  virtual void EndEdit(int index) = 0;
  // [main-thread] A right-click on a control bound to `index` at window
  // point (x, y); returns whether the host showed its own menu.
  virtual bool RequestContextMenu(int index, int x, int y) = 0;

 protected:
  ~IParamDelegate() = default;
};

}  // namespace olvenna
