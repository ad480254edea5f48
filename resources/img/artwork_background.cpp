// Image 101: the textured backdrop, the top bar and the panels.

#include <algorithm>
#include <cmath>

#include "resources/img/artwork_elements.h"
#include "resources/img/artwork_pictures.h"

namespace olvenna::artwork {

namespace {

// Deep blue, lighter towards the top middle, with a cloudy mottle, a faint
// horizontal brushing and a fine grain, all from fixed seeds. The grain is
// kept to a level or two so the PNG stays small.
void PaintBackdrop(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const Rgb top = Hex(0x1c3154), bottom = Hex(0x0a1426);
  for (int y = 0; y < h; ++y) {
    const Rgb base = Mix(top, bottom, std::pow(double(y) / (h - 1), 0.85));
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      const double gx = (x - w / 2.0) / 620, gy = (y + 60.0) / 430;
      const double glow = 0.22 * std::exp(-(gx * gx + gy * gy));
      const double cloud = 0.65 * ValueNoise(x / 150.0, y / 150.0, 11) + 0.35 * ValueNoise(x / 45.0, y / 45.0, 12);
      const double brush = ValueNoise(x / 70.0, y / 1.7, 13);
      const double vx = (x - w / 2.0) / (w / 2.0), vy = (y - h / 2.0) / (h / 2.0);
      const double vignette = 1 - 0.22 * (vx * vx * 0.7 + vy * vy * 0.5);
      const double light = (1 + glow + 0.30 * (cloud - 0.5) + 0.12 * (brush - 0.5)) * vignette;
      const double grain = (Hash01(x, y, 14) - 0.5) * 3.0;
      auto channel = [&](double c) {
        return static_cast<std::uint32_t>(std::clamp(c * light * 255 + grain + 0.5, 0.0, 255.0));
      };
      row[x] = 0xff000000u | channel(base.r) << 16 | channel(base.g) << 8 | channel(base.b);
    }
  }
  cairo_surface_mark_dirty(s);
}

// A small emblem left of the product name: a source with its reflections
// spreading out.
void PaintEmblem(cairo_t* cr, double x, double y) {
  cairo_arc(cr, x, y, 3, 0, 2 * M_PI);
  SetColor(cr, palette::kAmber);
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 3; ++i) {
    const double r = 6.5 + 4.5 * i;
    cairo_arc(cr, x, y, r, -0.85, 0.85);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, M_PI - 0.85, M_PI + 0.85);
    SetColor(cr, Mix(palette::kAmber, palette::kAccent, 0.45 * i), 0.9 - 0.25 * i);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Product name, maker and links, each centred on the place the editor's
// web-link areas cover.
void PaintTopBar(cairo_t* cr, const Fonts& fonts) {
  const double baseline = 31;
  const double nameSize = SizeForWidth(cr, fonts, "Olvenna", Weight::Bold, 197 - 108);
  DrawText(cr, fonts, "Olvenna", 108, baseline, {nameSize, palette::kInk, 1, Weight::Bold}, Align::Left, 0.8);
  PaintEmblem(cr, 86, 23);

  const double makerSize = std::min(17.0, SizeForWidth(cr, fonts, "Tarnwick Audio", Weight::Regular, 435 - 280));
  DrawText(cr, fonts, "Tarnwick Audio", 357.5, baseline - 1, {makerSize, Hex(0xc4d2e8)});

  const TextStyle link{15, Hex(0x8ab8ff)};
  DrawText(cr, fonts, "About", 592, baseline - 1, link);
  DrawText(cr, fonts, "Forum", 796, baseline - 1, link);
  DrawText(cr, fonts, "Version 1.0.0", 917, baseline - 1, {10, palette::kCaption}, Align::Right);
}

}  // namespace

Surface PaintBackground(const Fonts& fonts) {
  Surface s = NewSurface(CAIRO_FORMAT_RGB24, kWindowWidth, kBackgroundHeight);
  PaintBackdrop(s.get());
  Context cr = NewContext(s);
  PaintTopBar(cr.get(), fonts);
  PaintPanel(cr.get(), kWavePanel, PanelKind::Screen);
  PaintPanel(cr.get(), kSpecPanel, PanelKind::Screen);
  PaintFreqPanel(cr.get(), fonts);
  PaintTimePanel(cr.get(), fonts);
  PaintVoomPanel(cr.get(), fonts);
  PaintMiscPanel(cr.get(), fonts);
  return s;
}

}  // namespace olvenna::artwork
