// The drawing calls controls use inside Draw.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/embedded_font.h"
#include "graphics/igraphics.h"

namespace olvenna {

namespace {

void SetSource(cairo_t* cr, const IColor& c) {
  cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

// A scaled font for a style; the caller destroys it.
cairo_scaled_font_t* CreateScaledFont(const IText& style) {
  cairo_font_face_t* face = EmbeddedFontFace();
  if (!face || style.mSize <= 0) return nullptr;
  const double em = style.mSize * EmSizePerCellPixel();
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, em, em);
  cairo_matrix_init_identity(&identity);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, EditorFontOptions());
  if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(font);
    return nullptr;
  }
  return font;
}

// Cairo refuses text that is not UTF-8 and then refuses every later call on
// the context, so a stray byte in a label must not reach it.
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
  cairo_save(mCairo);
  if (mScale == 1.0) {
    cairo_set_source_surface(mCairo, bitmap.Surface(), rect.L, rect.T - bitmap.FrameTop(frame));
    cairo_pattern_set_filter(cairo_get_source(mCairo), CAIRO_FILTER_NEAREST);
  } else {
    // Enlarged with a smoothing filter; the frame alone is the source, so
    // that the filter never reaches into its neighbours in the strip.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(bitmap.Surface(), 0, bitmap.FrameTop(frame), w, h);
    cairo_set_source_surface(mCairo, part, rect.L, rect.T);
    cairo_pattern_set_filter(cairo_get_source(mCairo), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(mCairo), CAIRO_EXTEND_PAD);
    cairo_surface_destroy(part);  // the pattern holds it
  }
  cairo_rectangle(mCairo, rect.L, rect.T, w, h);
  cairo_fill(mCairo);
  cairo_restore(mCairo);
}

void IGraphics::FillCircle(float cx, float cy, float radius, const IColor& color) {
  if (!(radius > 0.0f) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius)) return;
  cairo_save(mCairo);
  SetSource(mCairo, color);
  cairo_new_path(mCairo);
  cairo_arc(mCairo, cx, cy, radius, 0.0, 2.0 * M_PI);
  cairo_fill(mCairo);
  cairo_restore(mCairo);
}

void IGraphics::FillRect(const IColor& color, const IRECT& rect) {
  if (rect.Empty()) return;
  cairo_save(mCairo);
  SetSource(mCairo, color);
  cairo_rectangle(mCairo, rect.L, rect.T, rect.W(), rect.H());
  cairo_fill(mCairo);
  cairo_restore(mCairo);
}

// Bresenham over the raw pixels: Cairo only draws anti-aliased or
// source-over lines, and these must be hard one-pixel steps that either add
// light or replace the pixel. At a scale s the line is traced between the
// surface pixels of its end points' editor pixels (from the outer edge of
// the first to the outer edge of the last along its longer axis), each step
// round(s) pixels across, so every surface pixel is touched at most once.
void IGraphics::DrawLine(const IColor& color, int x1, int y1, int x2, int y2, LineMode mode) {
  const IRECT clip = mPixelClip.Intersect(IRECT(0, 0, mPixelWidth, mPixelHeight));
  if (clip.Empty()) return;
  cairo_surface_flush(mSurface);
  unsigned char* data = cairo_image_surface_get_data(mSurface);
  const int stride = cairo_image_surface_get_stride(mSurface);
  const int a = std::clamp(color.A, 0, 255);
  const std::uint32_t addR = std::uint32_t(std::clamp(color.R, 0, 255) * a / 255);
  const std::uint32_t addG = std::uint32_t(std::clamp(color.G, 0, 255) * a / 255);
  const std::uint32_t addB = std::uint32_t(std::clamp(color.B, 0, 255) * a / 255);
  const std::uint32_t opaque = 0xFF000000u | std::uint32_t(std::clamp(color.R, 0, 255)) << 16 |
                               std::uint32_t(std::clamp(color.G, 0, 255)) << 8 | std::uint32_t(std::clamp(color.B, 0, 255));
  auto plot = [&](int x, int y) {
    if (!clip.Contains(x, y)) return;
    auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride) + x;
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
  auto near = [s](int v, bool forward) { return forward ? int(std::floor(v * s)) : int(std::floor((v + 1) * s)) - 1; };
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
  if (right > left && bottom > top) cairo_surface_mark_dirty_rectangle(mSurface, left, top, right - left, bottom - top);
}

void IGraphics::DrawIText(const IText& style, std::string_view text, const IRECT& rect) {
  if (text.empty()) return;
  cairo_scaled_font_t* font = CreateScaledFont(style);
  if (!font) return;
  const std::string s = ValidUtf8(text);
  cairo_font_extents_t fe;
  cairo_text_extents_t te;
  cairo_scaled_font_extents(font, &fe);
  cairo_scaled_font_text_extents(font, s.c_str(), &te);
  double x = rect.L;
  if (style.mAlign == IText::Align::kCenter) x = rect.L + (rect.W() - te.x_advance) / 2.0;
  if (style.mAlign == IText::Align::kFar) x = rect.R - te.x_advance;
  cairo_save(mCairo);
  cairo_set_scaled_font(mCairo, font);
  SetSource(mCairo, style.mColor);
  // Whole surface pixels keep small text crisp.
  cairo_move_to(mCairo, std::round(x * mScale) / mScale, std::round((rect.T + fe.ascent) * mScale) / mScale);
  cairo_show_text(mCairo, s.c_str());
  cairo_restore(mCairo);
  cairo_scaled_font_destroy(font);
}

double IGraphics::MeasureText(const IText& style, std::string_view text) {
  cairo_scaled_font_t* font = CreateScaledFont(style);
  if (!font) return 0.0;
  const std::string s = ValidUtf8(text);
  cairo_text_extents_t te;
  cairo_scaled_font_text_extents(font, s.c_str(), &te);
  cairo_scaled_font_destroy(font);
  return te.x_advance;
}

}  // namespace olvenna
