/*
 * Holds decoded PNG pixels behind a shared pointer, so copies of a bitmap point at one buffer, and
 * finds frames and single colours in it. Missing or undecodable input gives a bitmap without
 * pixels, which the readers here answer with an empty view or zero colour.
 */
#include "graphics/ibitmap.h"

#include <algorithm>
#include <cmath>

#include "graphics/draw_surface.h"

namespace olvenna {

IBitmap::IBitmap(std::shared_ptr<const BitmapPixels> pixels, int frames)
    : mPixels(std::move(pixels)), mN(std::max(frames, 1)) {
  if (!mPixels) return;
  mW = mPixels->width;
  mH = mPixels->height;
}

IBitmap IBitmap::Placeholder(int width, int height, int frames) {
  IBitmap b;
  b.mW = std::max(width, 0);
  b.mH = std::max(height, 0);
  b.mN = std::max(frames, 1);
  return b;
}

IBitmap IBitmap::FromPng(const unsigned char* data, std::size_t size, int frames) {
  if (!data || size == 0) return IBitmap();
  auto pixels = std::make_shared<BitmapPixels>();
  if (!DecodePng(data, size, *pixels) || pixels->width <= 0 || pixels->height <= 0) return IBitmap();
  return IBitmap(std::move(pixels), frames);
}

int IBitmap::FrameTop(int i) const {
  i = std::clamp(i, 1, mN);
  // With 10 rows and 3 frames the tops are 0, 3 and 7 (3.83 and 7.17 truncated).
  return static_cast<int>(std::trunc(double(mH) * double(i - 1) / double(mN) + 0.5));
}

PixelView ViewOf(const BitmapPixels& pixels) {
  auto* data = reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(pixels.words.data()));
  return PixelView{data, pixels.width, pixels.height, pixels.width * 4};
}

PixelView IBitmap::View() const { return mPixels ? ViewOf(*mPixels) : PixelView{}; }

IColor IBitmap::GetPixel(int x, int y) const {
  if (!mPixels || x < 0 || y < 0 || x >= mW || y >= mH) return IColor(0, 0, 0, 0);
  return UnpremultiplyPixel(mPixels->words[std::size_t(y) * std::size_t(mW) + std::size_t(x)]);
}

IColor UnpremultiplyPixel(std::uint32_t p) {
  const int a = int(p >> 24);
  // Rounds to nearest: alpha 128 with channel 64 gives (16320 + 64) / 128 = 128. Zero alpha must
  // not divide, and a channel above its alpha is held at 255.
  auto un = [a](std::uint32_t c) { return a == 0 ? 0 : std::min(255, int((c * 255 + a / 2) / std::uint32_t(a))); };
  return IColor(a, un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF));
}

}  // namespace olvenna
