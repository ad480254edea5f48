#pragma once
// Small images made in the test: a vertical strip of frames, each frame
// filled with its own opaque colour.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/ibitmap.h"
#include "graphics/igraphics_types.h"

namespace olvenna::test {

// Rows are given to frames by the frame rule, so a wrong rule shows as a
// wrong colour.
inline IBitmap FramedImage(int w, int h, const std::vector<IColor>& colours) {
  auto pixels = std::make_shared<BitmapPixels>();
  pixels->width = w;
  pixels->height = h;
  pixels->words.resize(std::size_t(w) * std::size_t(h));
  const int n = int(colours.size());
  auto start = [&](int i) { return int(double(h) * double(i - 1) / double(n) + 0.5); };
  for (int i = 1; i <= n; ++i) {
    const IColor& c = colours[std::size_t(i - 1)];
    const std::uint32_t word = 0xFF000000u | std::uint32_t(c.R) << 16 | std::uint32_t(c.G) << 8 | std::uint32_t(c.B);
    const int top = start(i);
    const int bottom = i < n ? start(i + 1) : h;
    std::fill(pixels->words.begin() + std::ptrdiff_t(top) * w, pixels->words.begin() + std::ptrdiff_t(bottom) * w,
              word);
  }
  return IBitmap(std::move(pixels), n);
}

}  // namespace olvenna::test
