// Compositing in software, checked against its definitions: source-over of
// premultiplied pixels, d = s + d·(255 − sA)/255 rounded, and where the
// pixels land.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/pixel_compositing.h"

namespace olvenna {
namespace {

// Holds small images as 32-bit words, alpha in the top byte, and compares what the compositing
// functions write with values computed here from the definitions. A test fills Pixels, passes
// views of it to the function, then reads the words back through At. The view points into the
// vector and owns nothing, so the Pixels object must outlive it. At does not check its
// coordinates.
struct Pixels {
  Pixels(int w, int h, std::uint32_t fill) : width(w), height(h), words(std::size_t(w) * std::size_t(h), fill) {}
  PixelView View() { return PixelView{reinterpret_cast<std::uint8_t*>(words.data()), width, height, width * 4}; }
  std::uint32_t& At(int x, int y) { return words[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  int width, height;
  std::vector<std::uint32_t> words;
};

int Channel(std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

// Every source alpha over every destination level, in each channel: the
// source carries valid premultiplied channels (at most its alpha).
TEST(PixelCompositing, SourceOverMatchesItsFormulaForEveryAlphaAndLevel) {
  // The column is the source alpha and the row the destination level, so a single blend covers all
  // 65,536 pairs.
  Pixels src(256, 256, 0), dst(256, 256, 0);
  for (int a = 0; a < 256; ++a) {
    for (int d = 0; d < 256; ++d) {
      src.At(a, d) = std::uint32_t(a) << 24 | std::uint32_t(a) << 16 | std::uint32_t(a / 2) << 8 |
                     std::uint32_t(a / 3);
      // Repeats the level in all four bytes, so the destination is valid premultiplied too.
      dst.At(a, d) = std::uint32_t(d) * 0x01010101u;
    }
  }
  BlendOver(src.View(), 0, 0, dst.View(), IRECT(0, 0, 256, 256));
  int wrong = 0;
  for (int a = 0; a < 256; ++a) {
    for (int d = 0; d < 256; ++d) {
      const std::uint32_t s = src.At(a, d), out = dst.At(a, d);
      for (int shift : {0, 8, 16, 24}) {
        // Alpha 128 over level 200: 200 · 127/255 = 99.6, rounded 100, so red is 128 + 100 = 228.
        // A tie cannot occur, since 255 is odd, so the direction of rounding halves does not
        // matter.
        const long want = Channel(s, shift) + std::lround(d * (255.0 - a) / 255.0);
        // Only a mismatch raises the count, and the first five are reported, so a broken formula
        // does not flood the log.
        if (Channel(out, shift) != want && ++wrong <= 5)
          ADD_FAILURE() << "alpha " << a << " over " << d << ", bits " << shift << ": " << Channel(out, shift)
                        << ", want " << want;
      }
    }
  }
}

TEST(PixelCompositing, PixelsLandWhereAskedCutToTheClipAndTheDestination) {
  constexpr std::uint32_t kBack = 0xFF101010u;
  Pixels src(4, 3, 0);
  // Opaque pixels replace what lies below, so exact comparison works, and each value names its
  // position: 22 is column 1 of row 2.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src.At(x, y) = 0xFF000000u | std::uint32_t(10 * y + x + 1);
  struct Case {
    const char* name;
    int x, y;
    IRECT clip;
  };
  const Case cases[] = {
      {"inside", 2, 1, IRECT(0, 0, 8, 6)},
      {"past the top-left corner", -1, -2, IRECT(0, 0, 8, 6)},
      {"past the bottom-right corner", 6, 5, IRECT(0, 0, 8, 6)},
      {"cut by the clip", 2, 1, IRECT(3, 2, 5, 3)},
      {"clip reaching past the destination", 5, 4, IRECT(-10, -10, 20, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels dst(8, 6, kBack);
    BlendOverAt(src.View(), c.x, c.y, dst.View(), c.clip);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Maps back to the source. Placed at −1, −2, the destination's corner (0, 0) shows source
        // pixel (1, 2).
        const int sx = x - c.x, sy = y - c.y;
        const bool covered = sx >= 0 && sx < 4 && sy >= 0 && sy < 3 && c.clip.Contains(x, y);
        EXPECT_EQ(dst.At(x, y), covered ? src.At(sx, sy) : kBack) << "at " << x << "," << y;
      }
    }
  }
}

TEST(PixelCompositing, FillSetsTheRectangleCutToTheDestination) {
  Pixels dst(6, 4, 0);
  // The rectangle is cut to columns 4 and 5 of rows 0 and 1. Packing limits the channels to 0 to
  // 255: alpha 300 becomes 255 and red −5 becomes 0.
  FillPixels(dst.View(), IRECT(4, -3, 9, 2), PackColor(IColor(300, -5, 128, 255)));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.At(x, y), x >= 4 && y < 2 ? 0xFF0080FFu : 0u) << x << "," << y;
}

}  // namespace
}  // namespace olvenna
