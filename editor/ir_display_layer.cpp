#include "editor/ir_display_layer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace olvenna {
namespace {

uint32_t Pack(int r, int g, int b) {
  const int a = std::max({r, g, b});
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

int Channel(uint32_t p, int shift) { return int(p >> shift & 0xFF); }

}  // namespace

IrDisplayLayer::IrDisplayLayer(const IRECT& area, double scale)
    : mArea(int(std::floor(area.L * scale)), int(std::floor(area.T * scale)), int(std::ceil(area.R * scale)),
            int(std::ceil(area.B * scale))),
      mScale(scale) {
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(mArea.W(), 1), std::max(mArea.H(), 1));
  if (cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mSurface);
    throw std::bad_alloc();
  }
  cairo_surface_set_device_scale(mSurface, scale, scale);
  cairo_surface_flush(mSurface);  // Cairo may not touch the pixels while we write them
  mData = cairo_image_surface_get_data(mSurface);
  mStride = cairo_image_surface_get_stride(mSurface);
  std::memset(mData, 0, size_t(mStride) * size_t(cairo_image_surface_get_height(mSurface)));
}

IrDisplayLayer::~IrDisplayLayer() { cairo_surface_destroy(mSurface); }

uint32_t* IrDisplayLayer::Row(int y) const {
  return reinterpret_cast<uint32_t*>(mData + std::ptrdiff_t(y - mArea.T) * mStride);
}

void IrDisplayLayer::AddSpan(int x0, int x1, int y, int r, int g, int b) {
  if (y < mArea.T || y >= mArea.B) return;
  x0 = std::max(x0, mArea.L);
  x1 = std::min(x1, mArea.R - 1);
  uint32_t* row = Row(y) - mArea.L;
  for (int x = x0; x <= x1; ++x) {
    const uint32_t p = row[x];
    row[x] = Pack(std::min(Channel(p, 16) + r, 255), std::min(Channel(p, 8) + g, 255),
                  std::min(Channel(p, 0) + b, 255));
  }
}

void IrDisplayLayer::Commit() { cairo_surface_mark_dirty(mSurface); }

void IrDisplayLayer::Paint(cairo_t* cr) const {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  // The context draws in editor pixels; the layer's pixels are 1/s of one.
  const double s = mScale;
  cairo_set_source_surface(cr, mSurface, mArea.L / s, mArea.T / s);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, mArea.L / s, mArea.T / s, mArea.W() / s, mArea.H() / s);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace olvenna
