#pragma once
// An image drawn by frame: with N frames, the value v shows frame
// trunc((N − 1)·v + 0.5) + 1, limited to 1..N (always frame 1 when N < 2).
// The rectangle is the image's width by one frame's height.
//
// Threads (tags: framework/thread_contract.h): like every control, every
// call is [main-thread, allocates].

#include "graphics/ibitmap.h"
#include "graphics/icontrol.h"

namespace olvenna {

class IBitmapControl : public IControl {
 public:
  // [main-thread] Top-left corner (x, y).
  IBitmapControl(int x, int y, const IBitmap& bitmap, int paramIdx = -1);
  void Draw(IGraphics& g) override;
  // The frame the current value shows.
  int CurrentFrame() const;

 protected:
  IBitmap mBitmap;
};

// A multi-frame switch: each click (and double-click) steps the value by
// 1/(N − 1), wrapping to 0 past the last frame, and sends it. A two-frame
// switch toggles between 0 and 1.
class ISwitchControl : public IBitmapControl {
 public:
  ISwitchControl(int x, int y, int paramIdx, const IBitmap& bitmap);
  void OnMouseDown(int x, int y, const IMouseMod& mod) override;
  void OnMouseDblClick(int x, int y, const IMouseMod& mod) override;
};

}  // namespace olvenna
