// The surface at a content scale: drawing calls keep their editor-pixel
// meaning and are carried out at the surface's resolution.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "graphics/igraphics.h"
#include "tests/graphics/fake_params.h"
#include "tests/graphics/painter.h"

namespace olvenna {
namespace {

using test::FakeParams;
using test::Painter;

constexpr int kW = 64, kH = 48;
const IColor kGrey(255, 100, 100, 100);

// An added line over grey, at a scale, read back surface pixel by pixel.
struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
};

const LineCase kLines[] = {
    {"horizontal", 3, 10, 20, 10},    {"horizontal, right to left", 40, 7, 31, 7}, {"vertical", 30, 5, 30, 40},
    {"single point", 12, 30, 12, 30}, {"shallow diagonal", 2, 44, 50, 33},         {"steep diagonal", 55, 2, 60, 40},
};

TEST(Scale, LinesStayOneEditorPixelWideAndTouchEachSurfacePixelOnce) {
  for (double scale : {1.5, 2.0, 3.0}) {
    for (const LineCase& c : kLines) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
      FakeParams params(1);
      IGraphics g(params, kW, kH);
      g.SetScale(scale);
      g.AttachControl(std::make_unique<Painter>(IRECT(0, 0, kW, kH), [&](IGraphics& gr) {
        gr.FillRect(kGrey, IRECT(0, 0, kW, kH));
        gr.DrawLine(IColor(102, 200, 0, 0), c.x1, c.y1, c.x2, c.y2, IGraphics::LineMode::kAdd);
      }));
      g.DrawAll();
      ASSERT_EQ(g.PixelWidth(), int(std::lround(kW * scale)));
      const int across = int(std::lround(scale));
      const bool xMajor = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1);
      // Along the longer axis the line covers its end pixels' whole extent.
      const int lo = xMajor ? std::min(c.x1, c.x2) : std::min(c.y1, c.y2);
      const int hi = xMajor ? std::max(c.x1, c.x2) : std::max(c.y1, c.y2);
      const int first = int(std::floor(lo * scale)), last = int(std::floor((hi + 1) * scale)) - 1;
      int lit = 0;
      for (int py = 0; py < g.PixelHeight(); ++py) {
        for (int px = 0; px < g.PixelWidth(); ++px) {
          const IColor p = g.GetSurfacePixel(px, py);
          // Added once (+80 red) or not at all: never twice.
          ASSERT_TRUE(p == kGrey || p == IColor(255, 180, 100, 100)) << px << ", " << py << ": " << p.R;
          if (p == kGrey) continue;
          ++lit;
          const int along = xMajor ? px : py;
          EXPECT_TRUE(along >= first && along <= last) << px << ", " << py;
        }
      }
      EXPECT_EQ(lit, (last - first + 1) * across);
      if (c.y1 == c.y2 && xMajor) {
        // Straight lines: exactly the rows of the editor pixel's row.
        const int top = int(std::floor(c.y1 * scale));
        for (int k = 0; k < across; ++k) EXPECT_EQ(g.GetSurfacePixel(first, top + k).R, 180) << k;
      }
    }
  }
}

// Redrawing a changed control (regions with edges between surface pixels)
// gives the same surface as drawing everything afresh.
TEST(Scale, RedrawOfAChangedAreaEqualsAFullRedraw) {
  struct Scene {
    FakeParams params{1};
    IGraphics g{params, kW, kH};
    double radius = 5.0;
    std::string label = "Ab";
    explicit Scene(double scale) {
      g.SetScale(scale);
      g.AttachControl(std::make_unique<Painter>(IRECT(0, 0, kW, kH), [](IGraphics& gr) {
        for (int x = 0; x < kW; x += 3) gr.FillRect(IColor(255, 40 + 3 * x, 60, 90), IRECT(x, 0, x + 3, kH));
      }));
      g.AttachControl(std::make_unique<Painter>(IRECT(7, 9, 31, 29), [this](IGraphics& gr) {
        gr.FillCircle(19.3f, 19.1f, float(radius), IColor(200, 255, 187, 0));
        gr.DrawLine(IColor(255, 0, 255, 0), 7, 12, 30, 27, IGraphics::LineMode::kCopy);
      }));
      g.AttachControl(std::make_unique<Painter>(IRECT(25, 21, 57, 37), [this](IGraphics& gr) {
        gr.DrawIText(IText(13, IColor(255, 255, 255, 255)), label, IRECT(25, 21, 57, 37));
      }));
    }
  };
  for (double scale : {1.25, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(scale);
    Scene changed(scale);
    changed.g.DrawAll();
    changed.radius = 9.0;
    changed.label = "Wq";
    changed.g.GetControl(1)->MarkDirty();
    changed.g.GetControl(2)->MarkDirty();
    const IRECT damage = changed.g.Tick();
    EXPECT_EQ(damage, IRECT(7, 9, 57, 37));
    Scene fresh(scale);
    fresh.radius = 9.0;
    fresh.label = "Wq";
    fresh.g.DrawAll();
    int differing = 0;
    for (int py = 0; py < fresh.g.PixelHeight(); ++py) {
      for (int px = 0; px < fresh.g.PixelWidth(); ++px) {
        const IColor a = changed.g.GetSurfacePixel(px, py), b = fresh.g.GetSurfacePixel(px, py);
        differing += std::abs(a.R - b.R) > 1 || std::abs(a.G - b.G) > 1 || std::abs(a.B - b.B) > 1;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// Text is set again at the scale, not enlarged: at scale 2 it covers four
// times the surface pixels with as much ink, and its edges are as hard as
// at scale 1 (an enlarged picture would have twice as many soft pixels
// per edge, since its edges widen with it).
TEST(Scale, TextIsDrawnAtTheScaleNotEnlarged) {
  struct Ink {
    double total = 0;  // coverage, summed
    int soft = 0;      // pixels partly covered
    int touched = 0;   // pixels covered at all
  };
  auto measure = [](double scale) {
    FakeParams params(1);
    IGraphics g(params, kW, kH);
    g.SetScale(scale);
    g.AttachControl(std::make_unique<Painter>(IRECT(0, 0, kW, kH), [](IGraphics& gr) {
      gr.DrawIText(IText(12, IColor(255, 255, 255, 255), IText::Align::kNear), "Olvenna 1.25 dB",
                   IRECT(2, 10, 62, 30));
    }));
    g.DrawAll();
    Ink ink;
    for (int py = 0; py < g.PixelHeight(); ++py) {
      for (int px = 0; px < g.PixelWidth(); ++px) {
        const int v = g.GetSurfacePixel(px, py).G;
        ink.total += v / 255.0;
        ink.touched += v > 0;
        ink.soft += v > 0 && v < 255;
      }
    }
    return ink;
  };
  const Ink one = measure(1.0), two = measure(2.0);
  ASSERT_GT(one.touched, 50);
  EXPECT_NEAR(two.total / one.total, 4.0, 0.8);
  const double softOne = double(one.soft) / one.touched, softTwo = double(two.soft) / two.touched;
  EXPECT_LT(softTwo, 0.8 * softOne) << "soft share " << softOne << " at 1, " << softTwo << " at 2";
}

}  // namespace
}  // namespace olvenna
