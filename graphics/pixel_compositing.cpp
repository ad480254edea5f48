/*
 * Blends and fills premultiplied pixels in plain integer loops. BlendOverAt cuts the target to the
 * clip and the destination before calling BlendOver, which checks no bounds itself; FillPixels
 * does its own cutting.
 */
#include "graphics/pixel_compositing.h"

#include <algorithm>

namespace olvenna {

std::uint32_t PackColor(const IColor& color) {
  auto channel = [](int v, int shift) { return std::uint32_t(std::clamp(v, 0, 255)) << shift; };
  return channel(color.A, 24) | channel(color.R, 16) | channel(color.G, 8) | channel(color.B, 0);
}

void BlendOver(const PixelView& src, int srcX, int srcY, const PixelView& dst, const IRECT& to) {
  for (int y = to.T; y < to.B; ++y) {
    const std::uint32_t* s = src.Row(srcY + y - to.T) + srcX;
    std::uint32_t* d = dst.Row(y) + to.L;
    for (int i = 0; i < to.W(); ++i) {
      const std::uint32_t p = s[i];
      const std::uint32_t keep = 255 - (p >> 24);
      if (keep == 255) continue;
      if (keep == 0) {
        d[i] = p;
        continue;
      }
      std::uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        // d·keep/255 rounded, exactly, without a division.
        const std::uint32_t t = ((d[i] >> shift) & 0xFF) * keep + 128;
        // For d = 200 and keep = 127, t is 25528 and the result (25528 + 99) >> 8 = 100, as 25400
        // / 255 = 99.6 rounds. The sum fits its byte only while no source channel exceeds the
        // source alpha; otherwise it would spill into the next channel.
        out |= (((p >> shift) & 0xFF) + ((t + (t >> 8)) >> 8)) << shift;
      }
      d[i] = out;
    }
  }
}

void BlendOverAt(const PixelView& src, int x, int y, const PixelView& dst, const IRECT& clip) {
  const IRECT to =
      IRECT(x, y, x + src.width, y + src.height).Intersect(clip).Intersect(IRECT(0, 0, dst.width, dst.height));
  // Cutting moves the source start too: with x = -5 and a clip from 0, to.L is 0 and reading
  // starts at source column 5.
  if (!to.Empty()) BlendOver(src, to.L - x, to.T - y, dst, to);
}

void FillPixels(const PixelView& dst, const IRECT& to, std::uint32_t word) {
  const IRECT r = to.Intersect(IRECT(0, 0, dst.width, dst.height));
  for (int y = r.T; y < r.B; ++y) std::fill(dst.Row(y) + r.L, dst.Row(y) + r.R, word);
}

}  // namespace olvenna
