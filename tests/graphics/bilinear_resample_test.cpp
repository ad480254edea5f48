// Resampling of image frames against hand-computed pixels: output pixel o
// samples the source at (o + 0.5)·in/out − 0.5, clamped to the frame's
// edge pixels, and weighs the two neighbours by their distance.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/bilinear_resample.h"
#include "graphics/scaled_frame_cache.h"
#include "tests/graphics/test_images.h"

namespace olvenna {
namespace {

// An opaque image whose red channel holds `reds`, row by row.
BitmapPixels Reds(int w, const std::vector<int>& reds) {
  BitmapPixels p;
  p.width = w;
  p.height = int(reds.size()) / w;
  for (int r : reds) p.words.push_back(0xFF000000u | std::uint32_t(r) << 16);
  return p;
}

std::vector<int> Resampled(const BitmapPixels& src, int top, int w, int h, int outW, int outH) {
  BitmapPixels out;
  out.width = outW, out.height = outH;
  out.words.assign(std::size_t(outW) * std::size_t(outH), 0u);
  ResampleBilinear(ViewOf(src), top, w, h, out);
  std::vector<int> reds;
  for (std::uint32_t p : out.words) {
    EXPECT_EQ(p >> 24, 0xFFu);  // the weights add up to one
    EXPECT_EQ(p & 0xFFFF, 0u);
    reds.push_back(int((p >> 16) & 0xFF));
  }
  return reds;
}

TEST(BilinearResample, MatchesHandComputedPixels) {
  // 2 × 2 to 4 × 4: samples at −0.25 (the edge pixel), 0.25, 0.75 and 1.25
  // (the other edge pixel) along each axis. Row 0.25, column 0.25: 0.75·(0.75·0 +
  // 0.25·200) + 0.25·(0.75·100 + 0.25·40) = 58.75, rounded 59.
  EXPECT_EQ(Resampled(Reds(2, {0, 200, 100, 40}), 0, 2, 2, 4, 4), (std::vector<int>{0, 50, 150, 200,   //
                                                                                    25, 59, 126, 160,  //
                                                                                    75, 76, 79, 80,    //
                                                                                    100, 85, 55, 40}));
  // 3 to 2 columns: samples at 0.25 and 1.75.
  EXPECT_EQ(Resampled(Reds(3, {0, 100, 200}), 0, 3, 1, 2, 1), (std::vector<int>{25, 175}));
}

// The frame's rows only: the rows of the frames above and below never bleed in.
TEST(BilinearResample, StaysInsideTheFrame) {
  const BitmapPixels strip = Reds(2, {9, 9, 9, 9, 120, 120, 120, 120, 250, 250, 250, 250});
  EXPECT_EQ(Resampled(strip, 2, 2, 2, 5, 5), std::vector<int>(25, 120));
}

TEST(ScaledFrameCache, EachFrameResampledOnceAtTheSurfaceScale) {
  const IBitmap image = test::FramedImage(3, 10, {IColor(255, 255, 0, 0), IColor(255, 0, 255, 0)});
  ScaledFrameCache cache(1.5);
  const BitmapPixels& first = cache.Get(image, image.FrameTop(1), 3, 5);
  const BitmapPixels& second = cache.Get(image, image.FrameTop(2), 3, 5);
  EXPECT_EQ(first.width, 5);  // 4.5 rounded away from zero
  EXPECT_EQ(first.height, 8);
  for (std::uint32_t p : first.words) EXPECT_EQ(p, 0xFFFF0000u);
  for (std::uint32_t p : second.words) EXPECT_EQ(p, 0xFF00FF00u);
  EXPECT_EQ(&cache.Get(image, image.FrameTop(1), 3, 5), &first);
}

}  // namespace
}  // namespace olvenna
