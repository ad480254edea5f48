/*
 * Converts pointer positions to editor pixels, picks the area each frame shows and ends a press
 * whose menu took the pointer.
 */
#include "graphics/window_policy.h"

#include <cmath>

#include "graphics/igraphics.h"

namespace olvenna {

// Floor keeps positions left of or above the window negative: at scale 2, -1 gives -1, where
// truncation would give 0, inside the editor.
int WindowToEditor(int windowPixels, double scale) { return int(std::floor(windowPixels / scale)); }

WindowPolicy::WindowPolicy(IGraphics& graphics, double scale) : mGraphics(graphics) { mGraphics.SetScale(scale); }

int WindowPolicy::ToEditor(int windowPixels) const { return WindowToEditor(windowPixels, mGraphics.Scale()); }

bool WindowPolicy::SetScale(double scale) {
  const double before = mGraphics.Scale();
  mGraphics.SetScale(scale);
  return mGraphics.Scale() != before;
}

IRECT WindowPolicy::Frame() {
  if (mFrames++ == 0) {
    mGraphics.DrawAll();
    return IRECT(0, 0, mGraphics.Width(), mGraphics.Height());
  }
  return mGraphics.Tick();
}

bool WindowPolicy::Press(int x, int y, const IMouseMod& mod, bool doubleClick) {
  if (doubleClick && !mAfterMenu) {
    mGraphics.OnMouseDblClick(x, y, mod);
  } else {
    mGraphics.OnMouseDown(x, y, mod);
  }
  // Read after the press, since that call may open the menu.
  mAfterMenu = mGraphics.IsPopupInWindow();
  if (mAfterMenu) mGraphics.OnMouseUp(x, y, mod);
  return mAfterMenu;
}

}  // namespace olvenna
