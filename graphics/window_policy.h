#pragma once
// What every platform window does alike, whatever its window system: the
// content scale and the mapping of the pointer back to editor pixels, the
// frames, and a press that opens a popup menu. A window keeps one and calls
// it from its own events; how it copies pixels to the screen and holds the
// pointer stays its own.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the host's UI thread).

#include "graphics/igraphics_types.h"

namespace olvenna {

class IGraphics;

// Window pixels (from a window's top-left corner) to editor pixels at
// `scale`: each window pixel lies in the editor pixel that covers its
// top-left corner.
int WindowToEditor(int windowPixels, double scale);

class WindowPolicy {
 public:
  // Sets `graphics` to `scale`; the window is made at the size that gives.
  // `graphics` must outlive this object.
  WindowPolicy(IGraphics& graphics, double scale);

  int ToEditor(int windowPixels) const;

  // A new content scale; true when the graphics object's scale changed: the
  // window then takes the new size (IGraphics::PixelWidth × PixelHeight)
  // and shows everything again.
  bool SetScale(double scale);

  // One frame: the editor area to show. The first frame redraws and shows
  // everything (some hosts map their window only after the editor opened,
  // and some miss the first tick); later ones what IGraphics::Tick redrew.
  IRECT Frame();

  // A left or right press at editor pixel (x, y), a double-click when
  // `doubleClick`, never the press right after one that opened a menu. True
  // when this press opened a menu in a window of its own: that window holds
  // the pointer now and gets the release, so the press's gesture has ended
  // here.
  bool Press(int x, int y, const IMouseMod& mod, bool doubleClick);

 private:
  IGraphics& mGraphics;
  int mFrames = 0;
  bool mAfterMenu = false;  // the last press opened a menu
};

}  // namespace olvenna
