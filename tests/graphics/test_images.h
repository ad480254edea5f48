#pragma once
// Small images made in the test: a vertical strip of frames, each frame
// filled with its own opaque colour.

#include <cairo.h>

#include <vector>

#include "graphics/ibitmap.h"
#include "graphics/igraphics_types.h"

namespace olvenna::test {

// Rows are given to frames by the frame rule, so a wrong rule shows as a
// wrong colour.
inline IBitmap FramedImage(int w, int h, const std::vector<IColor>& colours) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  const int n = int(colours.size());
  auto start = [&](int i) { return int(double(h) * double(i - 1) / double(n) + 0.5); };
  for (int i = 1; i <= n; ++i) {
    const IColor& c = colours[std::size_t(i - 1)];
    const int top = start(i);
    const int bottom = i < n ? start(i + 1) : h;
    cairo_set_source_rgb(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0);
    cairo_rectangle(cr, 0, top, w, bottom - top);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  IBitmap b(s, int(colours.size()));
  cairo_surface_destroy(s);
  return b;
}

}  // namespace olvenna::test
