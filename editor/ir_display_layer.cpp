/*
 * Sums coloured spans into a row-major word buffer whose first word is the top-left pixel of the
 * scaled area; AddSpan clips to that area before Row turns y into an offset, and View lends out
 * the same memory without a copy.
 */
#include "editor/ir_display_layer.h"

#include <algorithm>
#include <cmath>

namespace olvenna {
namespace {

uint32_t Pack(int r, int g, int b) {
  const int a = std::max({r, g, b});
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

int Channel(uint32_t p, int shift) { return int(p >> shift & 0xFF); }

}  // namespace

IrDisplayLayer::IrDisplayLayer(const IRECT& area, double scale)
    : mArea(int(std::floor(area.L * scale)), int(std::floor(area.T * scale)), int(std::ceil(area.R * scale)),
            int(std::ceil(area.B * scale))),
      mScale(scale),
      mPixels(size_t(std::max(mArea.W(), 1)) * size_t(std::max(mArea.H(), 1)), 0u) {}

uint32_t* IrDisplayLayer::Row(int y) { return mPixels.data() + size_t(y - mArea.T) * size_t(std::max(mArea.W(), 1)); }

PixelView IrDisplayLayer::View() const {
  auto* data = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(mPixels.data()));
  return PixelView{data, mArea.W(), mArea.H(), std::max(mArea.W(), 1) * 4};
}

void IrDisplayLayer::AddSpan(int x0, int x1, int y, int r, int g, int b) {
  if (y < mArea.T || y >= mArea.B) return;
  x0 = std::max(x0, mArea.L);
  x1 = std::min(x1, mArea.R - 1);
  // Shifted back by the left edge so that x indexes it directly.
  uint32_t* row = Row(y) - mArea.L;
  for (int x = x0; x <= x1; ++x) {
    const uint32_t p = row[x];
    row[x] = Pack(std::min(Channel(p, 16) + r, 255), std::min(Channel(p, 8) + g, 255),
                  std::min(Channel(p, 0) + b, 255));
  }
}

}  // namespace olvenna
