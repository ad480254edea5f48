#pragma once
// The base of knobs: a control with a parameter that is turned by dragging.
// Moving the mouse up (vertical knobs) or right (horizontal) by the control's
// extent times the gearing sweeps the whole range.
//
// Threads (tags: framework/thread_contract.h): like every control, every
// call is [main-thread, allocates].

#include "graphics/icontrol.h"

namespace olvenna {

class IKnobControl : public IControl {
 public:
  enum class Direction { kVertical, kHorizontal };
  IKnobControl(const IRECT& rect, int paramIdx, Direction direction = Direction::kVertical, double gearing = 4.0)
      : IControl(rect, paramIdx), mDirection(direction), mGearing(gearing) {}
  // value += dy / (top − bottom) / gearing (or dx / (right − left) for a
  // horizontal knob); the gearing is ten times finer with Shift or Ctrl.
  void OnMouseDrag(int x, int y, int dx, int dy, const IMouseMod& mod) override;

 protected:
  Direction mDirection;
  double mGearing;
};

}  // namespace olvenna
