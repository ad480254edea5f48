// The drawing back end on Cairo (Linux): an ARGB32 image surface with a
// device scale, so that the drawing calls work in editor pixels.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "graphics/cairo/embedded_font.h"
#include "graphics/draw_surface.h"

namespace olvenna {

namespace {

// Cairo takes channels from 0 to 1, not yet multiplied by alpha, and premultiplies them itself.
void SetSource(cairo_t* cr, const IColor& c) {
  cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

// A scaled font for a style; the caller destroys it.
cairo_scaled_font_t* CreateScaledFont(const IText& style) {
  cairo_font_face_t* face = EmbeddedFontFace();
  if (!face || style.mSize <= 0) return nullptr;
  // With a cell of 1.25 em the factor is 0.8, so a style size of 20 gives an em of 16.
  const double em = style.mSize * EmSizePerCellPixel();
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, em, em);
  cairo_matrix_init_identity(&identity);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, EditorFontOptions());
  // Cairo reports a failure through an error object, not a null pointer; it is turned into null
  // here because the callers test for that.
  if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(font);
    return nullptr;
  }
  return font;
}

// A Cairo image over a bitmap's pixels, which it only reads.
cairo_surface_t* WrapBitmap(const IBitmap& bitmap) {
  // Nothing is copied: the bitmap's pixels must outlive the surface, which the caller destroys.
  const PixelView v = bitmap.View();
  return cairo_image_surface_create_for_data(v.data, CAIRO_FORMAT_ARGB32, v.width, v.height, v.stride);
}

struct PngReader {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos = 0;
};

// Hands out the next bytes of the PNG in memory. A request beyond the end fails whole and leaves
// pos alone, so pos never passes size and the subtraction can't wrap round.
cairo_status_t ReadPngBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (length > r->size - r->pos) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<unsigned char>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

struct DrawSurface::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double scale = 1.0;
  // The checks matter when the constructor throws before the context exists: cr is still null
  // then, but the surface has to be released.
  ~Impl() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

// The delete stands here because Impl is a complete type at this point, so its destructor runs.
void DrawSurface::ImplDeleter::operator()(Impl* impl) const { delete impl; }

DrawSurface::DrawSurface(int pixelWidth, int pixelHeight, double scale) : mImpl(new Impl) {
  Impl& d = *mImpl;
  d.scale = scale;
  d.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
  // On failure Cairo returns a surface in an error state, never null. The throw destroys mImpl,
  // which releases that surface.
  if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
  // Controls keep drawing in editor pixels; Cairo puts it at the scale.
  cairo_surface_set_device_scale(d.surface, scale, scale);
  d.cr = cairo_create(d.surface);
}

DrawSurface::~DrawSurface() = default;

void DrawSurface::BeginRedraw(const IRECT& pixels) {
  Impl& d = *mImpl;
  // A context in an error state draws nothing ever again: start afresh
  // rather than leave the window frozen.
  if (cairo_status(d.cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(d.cr);
    // Only the context is replaced; the surface keeps its pixels and its device scale.
    d.cr = cairo_create(d.surface);
  }
  // Saved before the clip is touched, so that the restore in EndRedraw brings the old clip back.
  // Each call needs its EndRedraw: a restore without a save puts the context into an error state.
  cairo_save(d.cr);
  cairo_reset_clip(d.cr);
  const double s = d.scale;
  // The device scale multiplies coordinates again, so surface pixels are divided by it first: at
  // scale 2, a left edge of 10 becomes 5 here and lands on pixel 10.
  cairo_rectangle(d.cr, pixels.L / s, pixels.T / s, pixels.W() / s, pixels.H() / s);
  cairo_clip(d.cr);
}

void DrawSurface::EndRedraw() { cairo_restore(mImpl->cr); }

void DrawSurface::FillRect(const IColor& color, const IRECT& rect) {
  cairo_t* cr = mImpl->cr;
  cairo_save(cr);
  SetSource(cr, color);
  cairo_rectangle(cr, rect.L, rect.T, rect.W(), rect.H());
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawSurface::FillCircle(float cx, float cy, float radius, const IColor& color) {
  cairo_t* cr = mImpl->cr;
  cairo_save(cr);
  SetSource(cr, color);
  // The path is not part of what save and restore cover. Without this, a current point left by
  // earlier text would be joined to the arc by a line and filled with it.
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, radius, 0.0, 2.0 * std::numbers::pi);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawSurface::DrawImage(const IBitmap& bitmap, int top, int w, int h, int x, int y, bool smooth) {
  cairo_t* cr = mImpl->cr;
  cairo_surface_t* image = WrapBitmap(bitmap);
  cairo_save(cr);
  if (!smooth) {
    // The whole strip is shifted so that row `top` falls on y, and the rectangle below cuts the
    // frame out. With top = 64 and y = 10 the strip starts at -54, which puts row 64 at 10.
    cairo_set_source_surface(cr, image, x, y - top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  } else {
    // Enlarged with a smoothing filter; the frame alone is the source, so
    // that the filter never reaches into its neighbours in the strip.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(image, 0, top, w, h);
    cairo_set_source_surface(cr, part, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Samples just outside the frame repeat its edge pixels; by default they would be transparent
    // and the border would fade.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_surface_destroy(part);  // the pattern holds it
  }
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
  // The restore has dropped the pattern and its hold on the image, so the context no longer refers
  // to the bitmap's pixels when the call returns.
  cairo_surface_destroy(image);
}

void DrawSurface::ShowText(const IText& style, std::string_view utf8, double x, double baseline) {
  cairo_scaled_font_t* font = CreateScaledFont(style);
  if (!font) return;
  // Cairo wants a terminating zero, which a string_view doesn't promise, hence the copy.
  const std::string text(utf8);
  cairo_t* cr = mImpl->cr;
  cairo_save(cr);
  cairo_set_scaled_font(cr, font);
  SetSource(cr, style.mColor);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
  cairo_scaled_font_destroy(font);
}

// Works on the scaled font alone, without a surface or context, which is why it can be static.
// `out` is left as it was when the result is false.
bool DrawSurface::MeasureText(const IText& style, std::string_view utf8, TextMetrics& out) {
  cairo_scaled_font_t* font = CreateScaledFont(style);
  if (!font) return false;
  const std::string text(utf8);
  cairo_font_extents_t fe;
  cairo_text_extents_t te;
  cairo_scaled_font_extents(font, &fe);
  cairo_scaled_font_text_extents(font, text.c_str(), &te);
  cairo_scaled_font_destroy(font);
  // The advance, unlike the width of the inked area, counts spaces at the end of the text.
  out.advance = te.x_advance;
  out.ascent = fe.ascent;
  return true;
}

PixelView DrawSurface::Pixels() {
  cairo_surface_t* s = mImpl->surface;
  // Cairo may hold back drawing; the flush completes it before the memory is read or written
  // directly.
  cairo_surface_flush(s);
  return PixelView{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                   cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)};
}

void DrawSurface::PixelsChanged(const IRECT& pixels) {
  // Tells Cairo that the memory was changed behind its back, so that it drops anything it derived
  // from the old pixels.
  if (!pixels.Empty()) cairo_surface_mark_dirty_rectangle(mImpl->surface, pixels.L, pixels.T, pixels.W(), pixels.H());
}

// Fills `out` only on success.
bool DecodePng(const unsigned char* data, std::size_t size, BitmapPixels& out) {
  PngReader reader{data, size};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader);
  const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    cairo_surface_flush(s);
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* bytes = cairo_image_surface_get_data(s);
    out.words.resize(std::size_t(out.width) * std::size_t(out.height));
    // Copied row by row because Cairo's stride may be wider than the row, while `words` holds rows
    // without gaps.
    for (int y = 0; y < out.height; ++y)
      std::memcpy(out.words.data() + std::size_t(y) * std::size_t(out.width), bytes + std::ptrdiff_t(y) * stride,
                  std::size_t(out.width) * 4);
  }
  // An error surface is released the same way, so this runs whether or not decoding worked.
  cairo_surface_destroy(s);
  return ok;
}

// The PNG is added after whatever `out` already holds, and a failure part way can leave some of it
// there. Destroying the surface leaves the caller's pixels alone.
bool EncodePng(const PixelView& pixels, std::vector<unsigned char>& out) {
  cairo_surface_t* s = cairo_image_surface_create_for_data(pixels.data, CAIRO_FORMAT_ARGB32, pixels.width,
                                                           pixels.height, pixels.stride);
  const bool ok = cairo_surface_write_to_png_stream(s, AppendBytes, &out) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// Cairo keeps nothing for the module but the typeface, which stays for the
// process's life (embedded_font.cpp).
void ShutDownDrawing() {}

}  // namespace olvenna
