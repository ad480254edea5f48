/*
 * Reads colours and control positions from the offscreen editor's surface, so tests can compare
 * pictures and aim pointer gestures without a window.
 */
#include "view_support/offscreen_editor.h"

#include <gtest/gtest.h>

namespace olvenna::test {

std::vector<std::uint32_t> OffscreenEditor::Pixels() {
  return Pixels(IRECT(0, 0, Graphics().PixelWidth(), Graphics().PixelHeight()));
}

std::vector<std::uint32_t> OffscreenEditor::Pixels(const IRECT& part) {
  const PixelView pixels = Graphics().Pixels();
  // Clipping to the surface keeps the row reads in bounds; a part wholly outside yields no pixels.
  const IRECT r = part.Intersect(IRECT(0, 0, pixels.width, pixels.height));
  std::vector<std::uint32_t> out;
  for (int y = r.T; y < r.B; ++y) {
    const std::uint32_t* row = pixels.Row(y);
    for (int x = r.L; x < r.R; ++x) out.push_back(row[x] & 0xFFFFFF);
  }
  return out;
}

void OffscreenEditor::Centre(int param, int& x, int& y) {
  for (int i = 0; i < Graphics().NControls(); ++i) {
    const IControl* c = Graphics().GetControl(i);
    if (c->ParamIdx() != param) continue;
    const IRECT& r = c->GetTargetRECT();
    x = (r.L + r.R) / 2, y = (r.T + r.B) / 2;
    return;
  }
  // Reached only when no control matches; x and y then keep the caller's values.
  ADD_FAILURE() << "no control for parameter " << param;
}

}  // namespace olvenna::test
