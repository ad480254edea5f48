// The display at a content scale: its waveform and spectrogram are traced
// at the surface's resolution, one editor pixel wide, covering the same
// places as at scale 1.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/ir_display_pictures.h"
#include "support/reference.h"

namespace olvenna {
namespace {

using test::DisplayWindow;
using test::IsBlack;

bool Dark(const IGraphics& g, int px, int py) { return IsBlack(g.GetSurfacePixel(px, py)); }

TEST(IrDisplayScale, OneSampleResponseIsALineOneEditorPixelWide) {
  for (int s : {2, 3}) {
    SCOPED_TRACE(s);
    DisplayWindow w(44100, AlignedVector<float>{1.0f});
    w.graphics->SetScale(s);
    w.graphics->DrawAll();
    const IGraphics& g = *w.graphics;
    // Editor column 72 from the top (44) to the baseline (144), both included.
    for (int py = 44 * s; py < 145 * s; ++py) {
      for (int px = 72 * s; px < 73 * s; ++px) ASSERT_FALSE(Dark(g, px, py)) << px << ", " << py;
    }
    for (int py = 48 * s; py < 141 * s; ++py) {
      if (py / s == 94 || py / s == 119) continue;  // level grid
      EXPECT_TRUE(Dark(g, 72 * s - 1, py)) << py;
      EXPECT_TRUE(Dark(g, 73 * s, py)) << py;
    }
    // The level grid lines: whole editor rows, hard-edged.
    for (int row : {94, 119}) {
      for (int k = 0; k < s; ++k) EXPECT_EQ(g.GetSurfacePixel(300 * s, row * s + k), IColor(255, 255, 255, 0)) << row;
      EXPECT_TRUE(Dark(g, 300 * s, row * s - 1)) << row;
      EXPECT_TRUE(Dark(g, 300 * s, (row + 1) * s)) << row;
    }
  }
}

// A room-like response fills the same editor pixels at scale 2 as at
// scale 1, and the pixels it fills are filled whole: no rows or columns
// left dark between the spectrogram's bins or the waveform's columns.
TEST(IrDisplayScale, ResponseCoversTheSamePlacesAtScaleTwo) {
  std::vector<float> v = test::Noise(48000, 5, 4.0 / 48000.0);
  v[0] = 1.0f;
  const AlignedVector<float> ir(v.begin(), v.end());
  DisplayWindow one(48000, ir), two(48000, ir);
  two.graphics->SetScale(2.0);
  two.graphics->DrawAll();
  int lit = 0, litThere = 0, darkInside = 0;
  const IRECT area(72, 44, 496, 306);
  for (int y = area.T; y < area.B; ++y) {
    for (int x = area.L; x < area.R; ++x) {
      int dark = 0;
      for (int k = 0; k < 4; ++k) dark += Dark(*two.graphics, 2 * x + k % 2, 2 * y + k / 2);
      if (IsBlack(one.At(x, y))) continue;
      ++lit;
      litThere += dark < 4;
      darkInside += dark;
    }
  }
  ASSERT_GT(lit, 20000);
  EXPECT_GT(litThere, lit * 97 / 100);
  EXPECT_LT(darkInside, 4 * lit / 10);
}

}  // namespace
}  // namespace olvenna
