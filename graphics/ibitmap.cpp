#include "graphics/ibitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace olvenna {

namespace {

struct PngReader {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (length > r->size - r->pos) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

IBitmap::IBitmap(cairo_surface_t* surface, int frames) : mN(std::max(frames, 1)) {
  if (!surface) return;
  cairo_surface_reference(surface);
  mSurface.reset(surface, cairo_surface_destroy);
  mW = cairo_image_surface_get_width(surface);
  mH = cairo_image_surface_get_height(surface);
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
  PngReader reader{data, size};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return IBitmap();
  }
  IBitmap b(s, frames);
  cairo_surface_destroy(s);  // the bitmap holds its own reference
  return b;
}

int IBitmap::FrameTop(int i) const {
  i = std::clamp(i, 1, mN);
  return static_cast<int>(std::trunc(double(mH) * double(i - 1) / double(mN) + 0.5));
}

}  // namespace olvenna
