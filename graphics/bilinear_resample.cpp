/*
 * Scales a block of source pixels to the size of the output by blending four neighbours for each
 * output pixel. The neighbours and weights are worked out once per column and once per row, since
 * they don't depend on the other axis; the pixel loop then only looks them up and blends the four
 * bytes of each word separately.
 */
#include "graphics/bilinear_resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace olvenna {

namespace {

// The two source pixels an output pixel lies between along one axis.
struct Tap {
  int i0, i1;
  int w1;  // weight of i1 in 1/256
};

// Going from 2 to 4, o = 1 lies at 0.25: pixels 0 and 1, w1 = 64. At o = 0 the position is -0.25,
// and clamping makes both taps pixel 0.
std::vector<Tap> Taps(int from, int to) {
  std::vector<Tap> t(static_cast<std::size_t>(to));
  for (int o = 0; o < to; ++o) {
    const double at = (o + 0.5) * from / to - 0.5;
    const double base = std::floor(at);
    const int i0 = int(base);
    t[std::size_t(o)] = Tap{std::clamp(i0, 0, from - 1), std::clamp(i0 + 1, 0, from - 1),
                            int(std::lround((at - base) * 256))};
  }
  return t;
}

}  // namespace

void ResampleBilinear(const PixelView& src, int top, int w, int h, BitmapPixels& out) {
  const std::vector<Tap> xs = Taps(w, out.width), ys = Taps(h, out.height);
  for (int oy = 0; oy < out.height; ++oy) {
    const Tap ty = ys[std::size_t(oy)];
    const std::uint32_t* r0 = src.Row(top + ty.i0);
    const std::uint32_t* r1 = src.Row(top + ty.i1);
    std::uint32_t* d = out.words.data() + std::size_t(oy) * std::size_t(out.width);
    for (int ox = 0; ox < out.width; ++ox) {
      const Tap tx = xs[std::size_t(ox)];
      const std::uint32_t p00 = r0[tx.i0], p01 = r0[tx.i1], p10 = r1[tx.i0], p11 = r1[tx.i1];
      std::uint32_t word = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        auto c = [shift](std::uint32_t p) { return int((p >> shift) & 0xFF); };
        const int upper = c(p00) * (256 - tx.w1) + c(p01) * tx.w1;
        const int lower = c(p10) * (256 - tx.w1) + c(p11) * tx.w1;
        // Both axes' weights add up to 256, so the total is 65536 times the value.
        const int v = (upper * (256 - ty.w1) + lower * ty.w1 + (1 << 15)) >> 16;
        word |= std::uint32_t(std::min(v, 255)) << shift;
      }
      d[ox] = word;
    }
  }
}

}  // namespace olvenna
