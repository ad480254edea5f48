// The drawing calls, checked pixel by pixel on the offscreen surface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/bitmap_cache.h"
#include "graphics/embedded_files.h"
#include "graphics/ibitmap_control.h"
#include "graphics/igraphics.h"
#include "tests/graphics/fake_params.h"
#include "tests/graphics/painter.h"
#include "tests/graphics/test_images.h"

namespace olvenna {
namespace {

using test::FakeParams;
using test::Painter;
using test::FramedImage;

// Checks the drawing calls by running them on a small offscreen surface and reading pixels back. A
// test hands Paint a callback, which a Painter control runs inside DrawAll, so the pixels are
// ready when Paint returns. Pixels that nothing has drawn on read as opaque black. The graphics
// object is built from the parameters and refers to them, so params is declared first and outlives
// it. Tests that need a parameter value or a redraw through Tick build their own IGraphics
// instead.
struct Surface {
  FakeParams params{4};
  IGraphics g{params, 64, 48};
  void Paint(Painter::Paint paint, IRECT r = IRECT(0, 0, 64, 48)) {
    g.AttachControl(std::make_unique<Painter>(r, std::move(paint)));
    g.DrawAll();
  }
};

// Compares channel by channel, alpha included. The default tolerance of 1 absorbs rounding in
// blending; pass 0 where the expected value is an exact integer sum.
bool Near(const IColor& a, const IColor& b, int tol = 1) {
  return std::abs(a.A - b.A) <= tol && std::abs(a.R - b.R) <= tol && std::abs(a.G - b.G) <= tol &&
         std::abs(a.B - b.B) <= tol;
}

// Frames count from 1. The top of frame f is (f − 1)·h/n rounded with halves up, while the height
// is h/n rounded down. With 45 rows and 2 frames, frame 2 starts at 22.5, so 23, and both frames
// have 22 rows; row 22 belongs to neither. With 10 rows and 3 frames the tops are 0, 3 and 7.
TEST(Drawing, FrameRuleStartsFramesAtRoundedRows) {
  struct Case {
    int h, n, frame, top, height;
  };
  const Case cases[] = {
      {45, 2, 1, 0, 22},  {45, 2, 2, 23, 22}, {44, 2, 1, 0, 22}, {44, 2, 2, 22, 22},
      {39, 2, 2, 20, 19}, {10, 3, 2, 3, 3},   {10, 3, 3, 7, 3},  {601, 1, 1, 0, 601},
  };
  for (const Case& c : cases) {
    const IBitmap b = IBitmap::Placeholder(4, c.h, c.n);
    EXPECT_EQ(b.FrameTop(c.frame), c.top) << c.h << " rows, frame " << c.frame;
    EXPECT_EQ(b.FrameHeight(), c.height) << c.h << " rows";
  }
}

TEST(Drawing, BitmapFrameIsCutFromItsRowsAndPlacedAtTheRectangle) {
  const IColor red(255, 255, 0, 0), green(255, 0, 255, 0);
  const IBitmap img = FramedImage(6, 45, {red, green});  // frames: rows 0-21 and 23-44
  Surface s;
  s.Paint([&](IGraphics& g) {
    g.DrawBitmap(img, IRECT(10, 1, 16, 23), 1);
    g.DrawBitmap(img, IRECT(30, 1, 36, 23), 2);
  });
  // The first, middle and last rows of the target. Rectangles exclude their right and bottom
  // edges, so 1 to 23 covers rows 1 to 22. An off-by-one frame top or height would show at one of
  // the ends.
  for (int y : {1, 12, 22}) {
    EXPECT_TRUE(Near(s.g.GetPixel(10, y), red)) << y;
    EXPECT_TRUE(Near(s.g.GetPixel(35, y), green)) << y;
  }
  // Only one frame's height is drawn, nothing right of the image.
  EXPECT_TRUE(Near(s.g.GetPixel(10, 23), IColor(255, 0, 0, 0)));
  // Column 16 is the first one past the image, which is 6 pixels wide and starts at 10.
  EXPECT_TRUE(Near(s.g.GetPixel(16, 5), IColor(255, 0, 0, 0)));
}

// A placeholder has a size but no pixels, so drawing it must leave the background alone. A failed
// load is recognised by a width of 0.
TEST(Drawing, PlaceholderBitmapDrawsNothing) {
  Surface s;
  s.Paint([](IGraphics& g) { g.DrawBitmap(IBitmap::Placeholder(20, 20, 1), IRECT(0, 0, 20, 20)); });
  EXPECT_TRUE(Near(s.g.GetPixel(5, 5), IColor(255, 0, 0, 0)));
  EXPECT_EQ(LoadBitmapResource(9999, "no_such_image.png", 1).W(), 0);
  // The font is among the embedded files, as the text test asserts, so this 0 comes from refusing
  // the file and not from a failed lookup.
  EXPECT_EQ(LoadBitmapResource(9998, "DejaVuSans.ttf", 1).W(), 0);  // not a PNG name
}

TEST(Drawing, LinesAddWeightedByAlphaOrCopy) {
  Surface s;
  s.Paint([](IGraphics& g) {
    g.FillRect(IColor(255, 100, 100, 100), IRECT(0, 0, 64, 48));
    // Horizontal added line: + 200·(102/255) = + 80 on red only.
    g.DrawLine(IColor(102, 200, 0, 0), 2, 10, 20, 10, IGraphics::LineMode::kAdd);
    // Added twice over the same pixels saturates at 255.
    g.DrawLine(IColor(255, 200, 0, 0), 2, 20, 20, 20, IGraphics::LineMode::kAdd);
    // Copied: the colour replaces the pixel, opaque, whatever its A.
    g.DrawLine(IColor(178, 0, 255, 0), 30, 5, 30, 40, IGraphics::LineMode::kCopy);
    // A diagonal hits exactly one pixel per step.
    g.DrawLine(IColor(255, 0, 0, 255), 40, 0, 47, 7, IGraphics::LineMode::kCopy);
  });
  // Both end points belong to the line: columns 2 and 20 are lit and 21 is not. Red is 100 + 80 =
  // 180, while green and blue keep the grey's 100.
  EXPECT_TRUE(Near(s.g.GetPixel(2, 10), IColor(255, 180, 100, 100)));
  EXPECT_TRUE(Near(s.g.GetPixel(20, 10), IColor(255, 180, 100, 100)));
  EXPECT_TRUE(Near(s.g.GetPixel(21, 10), IColor(255, 100, 100, 100)));
  EXPECT_TRUE(Near(s.g.GetPixel(2, 11), IColor(255, 100, 100, 100)));  // not anti-aliased
  // 100 + 200 = 300 is held at 255; wrapping around would give 44.
  EXPECT_TRUE(Near(s.g.GetPixel(10, 20), IColor(255, 255, 100, 100)));
  EXPECT_TRUE(Near(s.g.GetPixel(30, 5), IColor(255, 0, 255, 0)));
  EXPECT_TRUE(Near(s.g.GetPixel(30, 40), IColor(255, 0, 255, 0)));
  EXPECT_TRUE(Near(s.g.GetPixel(31, 20), IColor(255, 100, 100, 100)));
  for (int i = 0; i <= 7; ++i) EXPECT_TRUE(Near(s.g.GetPixel(40 + i, i), IColor(255, 0, 0, 255))) << i;
  // The neighbour of the diagonal's first pixel keeps the background, which a thicker or softened
  // line would change.
  EXPECT_TRUE(Near(s.g.GetPixel(41, 0), IColor(255, 100, 100, 100)));
}

// A prepared layer adds to what lies below, channel by channel, saturating
// at 255; it is cut at the surface's edge. Widths of 1 to 9 pixels reach
// every remainder of the four-pixel steps.
TEST(Drawing, PixelLayerAddsEachChannelSaturating) {
  for (int width = 1; width <= 9; ++width) {
    SCOPED_TRACE(width);
    // Starting at column 59 leaves room for 5 columns, so widths 6 to 9 are cut at the edge.
    const int height = 3, x0 = 64 - 5, y0 = 7;  // wider layers run past the right edge
    std::vector<std::uint32_t> words(size_t(width * height));
    // The multiplier differs from pixel to pixel, so a shifted or repeated pixel gives a wrong
    // sum. The first word is 3 · 0x01020304 with the alpha bit set, 0x2306090C: red becomes 100 +
    // 6 = 106 and blue 240 + 12 = 252. The second adds 40 to blue, which saturates at 255.
    for (size_t i = 0; i < words.size(); ++i) words[i] = std::uint32_t(0x01020304u * (7 * i + 3)) | 0x20000000u;
    const PixelView layer{reinterpret_cast<std::uint8_t*>(words.data()), width, height, width * 4};
    Surface s;
    const IColor below(255, 100, 180, 240);
    s.Paint([&](IGraphics& g) {
      g.FillRect(below, IRECT(0, 0, 64, 48));
      g.AddPixelLayer(layer, x0, y0);
    });
    // The loop also visits one row above and below the layer and the column to its left, plus the
    // columns to its right that are on the surface. There w is 0, so the expected colour is the
    // untouched background.
    for (int y = y0 - 1; y <= y0 + height; ++y)
      for (int x = x0 - 1; x < 64; ++x) {
        const bool inside = y >= y0 && y < y0 + height && x < x0 + width && x >= x0;
        const std::uint32_t w = inside ? words[size_t((y - y0) * width + (x - x0))] : 0;
        auto sum = [&](int base, int shift) { return std::min(255, base + int((w >> shift) & 0xFF)); };
        const IColor want(sum(below.A, 24), sum(below.R, 16), sum(below.G, 8), sum(below.B, 0));
        EXPECT_TRUE(Near(s.g.GetPixel(x, y), want, 0)) << x << ", " << y;
      }
  }
}

TEST(Drawing, LinesStayInsideTheRedrawnRegionAndTheSurface) {
  FakeParams params(1);
  IGraphics g(params, 64, 48);
  int draws = 0;
  g.AttachControl(std::make_unique<Painter>(IRECT(0, 0, 10, 10), [&](IGraphics& gr) {
    ++draws;
    gr.DrawLine(IColor(255, 255, 255, 255), -50, 5, 200, 5, IGraphics::LineMode::kCopy);
  }));
  // The first full draw leaves the control clean, so the damage that Tick reports below comes from
  // MarkDirty alone. This pass is limited only by the surface, which is why a line from a control
  // 10 pixels wide reaches column 63.
  g.DrawAll();
  EXPECT_EQ(draws, 1);
  // Redrawn alone, the control's line is clipped to its own area.
  g.GetControl(0)->MarkDirty();
  const IRECT damage = g.Tick();
  EXPECT_EQ(damage, IRECT(0, 0, 10, 10));
  EXPECT_EQ(draws, 2);
  EXPECT_TRUE(Near(g.GetPixel(63, 5), IColor(255, 255, 255, 255)));  // from the full redraw
}

TEST(Drawing, FilledCircleIsSolidInsideAndSoftAtItsEdge) {
  Surface s;
  const IColor amber(255, 255, 187, 0);
  s.Paint([&](IGraphics& g) { g.FillCircle(32.0f, 24.0f, 10.0f, amber); });
  EXPECT_TRUE(Near(s.g.GetPixel(32, 24), amber));
  // Column 25 is 7 pixels from the centre, well inside the radius of 10; row 36 in the next check
  // is 12 below it, outside.
  EXPECT_TRUE(Near(s.g.GetPixel(25, 24), amber));
  EXPECT_TRUE(Near(s.g.GetPixel(32, 36), IColor(255, 0, 0, 0)));
  // Anti-aliased: a pixel cut by the edge (x 41.5 is 9.5 from the centre
  // on the centre row... at 45° the edge crosses pixels) is in between.
  int partial = 0;
  // The scan covers the circle's box, 22 to 42 by 14 to 34, with a margin. Amber's red is 255 on
  // black, so red directly measures how much of a pixel is covered. The limits 20 and 235 leave
  // out background and solid pixels.
  for (int x = 20; x < 45; ++x) {
    for (int y = 12; y < 37; ++y) {
      const int r = s.g.GetPixel(x, y).R;
      if (r > 20 && r < 235) ++partial;
    }
  }
  EXPECT_GT(partial, 8);
}

TEST(Drawing, TextStartsAtTheTopAndIsCentred) {
  ASSERT_TRUE(FindEmbeddedFile("DejaVuSans.ttf")) << "the font is built into the module";
  Surface s;
  const IRECT r(0, 10, 64, 30);
  s.Paint([&](IGraphics& g) { g.DrawIText(IText(14, IColor(255, 255, 255, 255)), "HH", r); });
  // The box starts inside out, so the first lit pixel sets all four sides, and right stays −1 if
  // no text was drawn.
  int left = 64, right = -1, top = 48, bottom = -1;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // White on black: only pixels at least about half covered count, so faint edges do not widen
      // the box.
      if (s.g.GetPixel(x, y).R < 128) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right, 0) << "no text drawn";
  // right is the last lit column, so the + 1 turns it into an outer edge before the middle is
  // taken.
  EXPECT_NEAR((left + right + 1) / 2.0, 32.0, 1.5);
  // A 14-pixel cell: capitals stand in its upper part, below the top.
  EXPECT_GE(top, 10);
  EXPECT_LE(top, 14);
  EXPECT_LE(bottom, 10 + 14);
  EXPECT_GE(bottom - top + 1, 8);  // capital height of a 14-pixel cell
  // The measured width may include the space beside the letters, which the lit box does not, hence
  // the tolerance of 3 pixels.
  EXPECT_NEAR(IGraphics::MeasureText(IText(14, IColor()), "HH"), right - left + 1, 3.0);
}

TEST(Drawing, BadTextOrGeometryLeavesLaterDrawingIntact) {
  Surface s;
  s.Paint([](IGraphics& g) {
    // The length is given explicitly. 0xFF and 0xFE cannot occur in UTF-8, and 0xC3 opens a
    // two-byte sequence that ends here.
    g.DrawIText(IText(12, IColor(255, 255, 255, 255)), std::string_view("ok\xff\xfe\xc3", 5), IRECT(0, 0, 64, 20));
    g.FillCircle(std::nanf(""), 3.0f, 2.0f, IColor(255, 255, 0, 0));
    // The product overflows float and gives an infinite radius.
    g.FillCircle(10.0f, 10.0f, 1e30f * 1e30f, IColor(255, 255, 0, 0));
    // Drawn last in the same callback: an error state left behind by the bad calls would make this
    // rectangle go missing.
    g.FillRect(IColor(255, 0, 200, 0), IRECT(40, 30, 50, 40));
  });
  EXPECT_TRUE(Near(s.g.GetPixel(45, 35), IColor(255, 0, 200, 0)));
}

TEST(Drawing, SwitchShowsTheFrameOfItsValue) {
  const IColor off(255, 40, 40, 40), on(255, 250, 230, 0), mid(255, 0, 0, 200);
  struct Case {
    int frames;
    double value;
    IColor expect;
  };
  // The values sit close to where the frame changes. They agree with rounding value·(frames − 1):
  // with three frames 0.24 gives 0.48, the first frame, and 0.76 gives 1.52, the last.
  const Case cases[] = {
      {2, 0.0, off}, {2, 1.0, on},   {2, 0.49, off}, {2, 0.5, on},
      {3, 0.5, mid}, {3, 0.24, off}, {3, 0.76, on},  {3, 1.0, on},
  };
  for (const Case& c : cases) {
    FakeParams params(1, c.value);
    IGraphics g(params, 64, 48);
    // Both heights divide evenly, into 22 or 15 rows a frame, so the probe at (10, 10), row 5 of
    // the control, is inside whichever frame is shown.
    const IBitmap img = c.frames == 2 ? FramedImage(20, 44, {off, on}) : FramedImage(20, 45, {off, mid, on});
    g.AttachControl(std::make_unique<ISwitchControl>(5, 5, 0, img));
    g.DrawAll();
    EXPECT_TRUE(Near(g.GetPixel(10, 10), c.expect)) << c.frames << " frames, value " << c.value;
  }
}

// A round trip: surface to PNG, PNG to bitmap, and that bitmap drawn on a second surface. Red 10
// and blue 30 differ by more than the tolerance, so swapped channels would be noticed.
TEST(Drawing, EncodedPngDecodesToTheSamePixels) {
  Surface s;
  s.Paint([](IGraphics& g) { g.FillRect(IColor(255, 10, 200, 30), IRECT(4, 4, 20, 20)); });
  std::vector<unsigned char> png;
  ASSERT_TRUE(s.g.EncodePng(png));
  const IBitmap back = IBitmap::FromPng(png.data(), png.size(), 1);
  ASSERT_EQ(back.W(), 64);
  ASSERT_EQ(back.H(), 48);
  FakeParams params(1);
  IGraphics g2(params, 64, 48);
  g2.AttachControl(std::make_unique<IBitmapControl>(0, 0, back));
  g2.DrawAll();
  EXPECT_TRUE(Near(g2.GetPixel(10, 10), IColor(255, 10, 200, 30)));
  EXPECT_TRUE(Near(g2.GetPixel(30, 30), IColor(255, 0, 0, 0)));
}

}  // namespace
}  // namespace olvenna
