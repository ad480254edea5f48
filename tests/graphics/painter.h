#pragma once
// A control that draws whatever the test gives it, for pictures made with
// the graphics layer's own calls.

#include <functional>
#include <utility>

#include "graphics/icontrol.h"
#include "graphics/igraphics.h"

namespace olvenna::test {

class Painter : public IControl {
 public:
  using Paint = std::function<void(IGraphics&)>;
  Painter(const IRECT& r, Paint paint) : IControl(r), mPaint(std::move(paint)) {}
  void Draw(IGraphics& g) override { mPaint(g); }

 private:
  Paint mPaint;
};

}  // namespace olvenna::test
