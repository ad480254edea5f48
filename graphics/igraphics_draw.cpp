// The drawing calls controls use inside Draw.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <emmintrin.h>
#include <string>

#include "graphics/igraphics.h"

namespace olvenna {

namespace {

// Drawing libraries refuse text that is not UTF-8 (Cairo then refuses every
// later call on its context), so a stray byte in a label must not reach one.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && c != 0 && i + n <= text.size();
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) >> 6) == 0x2;
    if (ok) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out.push_back('?');
      ++i;
    }
  }
  return out;
}

}  // namespace

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& rect, int frame) {
  if (!bitmap.HasPixels()) return;
  const int w = std::min(rect.W(), bitmap.W());
  const int h = std::min(rect.H(), bitmap.FrameHeight());
  if (w <= 0 || h <= 0) return;
  mSurface->DrawImage(bitmap, bitmap.FrameTop(frame), w, h, rect.L, rect.T, mScale != 1.0);
}

void IGraphics::FillCircle(float cx, float cy, float radius, const IColor& color) {
  if (!(radius > 0.0f) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius)) return;
  mSurface->FillCircle(cx, cy, radius, color);
}

void IGraphics::FillRect(const IColor& color, const IRECT& rect) {
  if (rect.Empty()) return;
  mSurface->FillRect(color, rect);
}

// Bresenham over the raw pixels: drawing libraries draw anti-aliased or
// source-over lines, and these must be hard one-pixel steps that either add
// light or replace the pixel. At a scale s the line is traced between the
// surface pixels of its end points' editor pixels (from the outer edge of
// the first to the outer edge of the last along its longer axis), each step
// round(s) pixels across, so every surface pixel is touched at most once.
void IGraphics::DrawLine(const IColor& color, int x1, int y1, int x2, int y2, LineMode mode) {
  const IRECT clip = mPixelClip.Intersect(IRECT(0, 0, mPixelWidth, mPixelHeight));
  if (clip.Empty()) return;
  const PixelView pixels = mSurface->Pixels();
  const int a = std::clamp(color.A, 0, 255);
  const std::uint32_t addR = std::uint32_t(std::clamp(color.R, 0, 255) * a / 255);
  const std::uint32_t addG = std::uint32_t(std::clamp(color.G, 0, 255) * a / 255);
  const std::uint32_t addB = std::uint32_t(std::clamp(color.B, 0, 255) * a / 255);
  const std::uint32_t opaque = 0xFF000000u | std::uint32_t(std::clamp(color.R, 0, 255)) << 16 |
                               std::uint32_t(std::clamp(color.G, 0, 255)) << 8 |
                               std::uint32_t(std::clamp(color.B, 0, 255));
  auto plot = [&](int x, int y) {
    if (!clip.Contains(x, y)) return;
    std::uint32_t* px = pixels.Row(y) + x;
    if (mode == LineMode::kCopy) {
      *px = opaque;
      return;
    }
    const std::uint32_t p = *px;
    const std::uint32_t r = std::min<std::uint32_t>(255, ((p >> 16) & 0xFF) + addR);
    const std::uint32_t g = std::min<std::uint32_t>(255, ((p >> 8) & 0xFF) + addG);
    const std::uint32_t b = std::min<std::uint32_t>(255, (p & 0xFF) + addB);
    *px = (p & 0xFF000000u) | r << 16 | g << 8 | b;
  };
  const double s = mScale;
  const int width = std::max(1, int(std::lround(s)));
  // First and last surface pixel of editor pixel v along an axis, toward
  // `forward` or against it.
  auto near = [s](int v, bool forward) {
    return forward ? int(std::floor(v * s)) : int(std::floor((v + 1) * s)) - 1;
  };
  const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
  int X1, Y1, X2, Y2;
  if (xMajor) {
    const bool right = x2 >= x1;
    X1 = near(x1, right), X2 = near(x2, !right);
    Y1 = int(std::floor(y1 * s)), Y2 = int(std::floor(y2 * s));
  } else {
    const bool down = y2 >= y1;
    Y1 = near(y1, down), Y2 = near(y2, !down);
    X1 = int(std::floor(x1 * s)), X2 = int(std::floor(x2 * s));
  }
  const int dx = std::abs(X2 - X1), sx = X1 < X2 ? 1 : -1;
  const int dy = -std::abs(Y2 - Y1), sy = Y1 < Y2 ? 1 : -1;
  int err = dx + dy, x = X1, y = Y1;
  for (;;) {
    for (int k = 0; k < width; ++k) xMajor ? plot(x, y + k) : plot(x + k, y);
    if (x == X2 && y == Y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
  const int left = std::max(std::min(X1, X2), clip.L);
  const int right = std::min(std::max(X1, X2) + 1 + (xMajor ? 0 : width - 1), clip.R);
  const int top = std::max(std::min(Y1, Y2), clip.T);
  const int bottom = std::min(std::max(Y1, Y2) + 1 + (xMajor ? width - 1 : 0), clip.B);
  if (right > left && bottom > top) mSurface->PixelsChanged(IRECT(left, top, right, bottom));
}

void IGraphics::DrawIText(const IText& style, std::string_view text, const IRECT& rect) {
  if (text.empty()) return;
  const std::string s = ValidUtf8(text);
  TextMetrics m;
  if (!DrawSurface::MeasureText(style, s, m)) return;
  double x = rect.L;
  if (style.mAlign == IText::Align::kCenter) x = rect.L + (rect.W() - m.advance) / 2.0;
  if (style.mAlign == IText::Align::kFar) x = rect.R - m.advance;
  // Whole surface pixels keep small text crisp.
  mSurface->ShowText(style, s, std::round(x * mScale) / mScale, std::round((rect.T + m.ascent) * mScale) / mScale);
}

double IGraphics::MeasureText(const IText& style, std::string_view text) {
  TextMetrics m;
  return DrawSurface::MeasureText(style, ValidUtf8(text), m) ? m.advance : 0.0;
}

// The layer's pixels are added channel by channel, saturating, as additive
// light: the same as Cairo's ADD operator on premultiplied pixels.
void IGraphics::AddPixelLayer(const PixelView& layer, int pixelX, int pixelY) {
  const IRECT target = IRECT(pixelX, pixelY, pixelX + layer.width, pixelY + layer.height)
                           .Intersect(mPixelClip)
                           .Intersect(IRECT(0, 0, mPixelWidth, mPixelHeight));
  if (target.Empty() || !layer) return;
  const PixelView pixels = mSurface->Pixels();
  for (int y = target.T; y < target.B; ++y) {
    std::uint32_t* dst = pixels.Row(y);
    const std::uint32_t* src = layer.Row(y - pixelY) - pixelX;
    // Four pixels at a time: a saturating add of bytes is one SSE2
    // instruction (channel by channel, the display's picture at scale 2
    // took 3.4 ms a redraw).
    int x = target.L;
    for (; x + 4 <= target.R; x += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_adds_epu8(a, b));
    }
    for (; x < target.R; ++x) {
      const std::uint32_t a = dst[x], b = src[x];
      std::uint32_t sum = 0;
      for (int shift = 0; shift < 32; shift += 8)
        sum |= std::min<std::uint32_t>(255, ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) << shift;
      dst[x] = sum;
    }
  }
  mSurface->PixelsChanged(target);
}

}  // namespace olvenna
