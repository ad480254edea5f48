// Drawing helpers for the artwork program: colours, Cairo ownership, fonts
// loaded from fixed files, text, rounded shapes, soft shadows and noise.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "resources/img/artwork_layout.h"

namespace olvenna::artwork {

struct Rgb {
  double r, g, b;  // 0..1
};
Rgb Hex(std::uint32_t rrggbb);
Rgb Mix(Rgb a, Rgb b, double t);
inline Rgb Lighten(Rgb c, double f) { return Mix(c, {1, 1, 1}, f); }
inline Rgb Darken(Rgb c, double f) { return Mix(c, {0, 0, 0}, f); }
void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void AddStop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0);

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternFree {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternFree>;

Surface NewSurface(cairo_format_t format, int width, int height);
Context NewContext(const Surface& s);
// Writes the surface as PNG; throws on failure.
void WritePng(const Surface& s, const std::string& path);

// DejaVu Sans stands in for the editor's "Verdana". The faces are loaded from
// their files through FreeType, so the pictures do not depend on what
// fontconfig would pick on a given machine.
enum class Weight { Regular, Bold };
class Fonts {
 public:
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  // Selects the face and size and fixes the rendering options.
  void Use(cairo_t* cr, Weight weight, double size) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

enum class Align { Left, Center, Right };
struct TextStyle {
  double size;
  Rgb color;
  double alpha = 1.0;
  Weight weight = Weight::Regular;
};

// Draws text on a baseline; x is its left end, centre or right end. A faint
// dark copy one pixel below keeps small text crisp on the textured backdrop.
void DrawText(cairo_t* cr, const Fonts& fonts, std::string_view text, double x, double baseline,
              const TextStyle& style, Align align = Align::Center, double shadow = 0.55);
double TextWidth(cairo_t* cr, const Fonts& fonts, std::string_view text, const TextStyle& style);
// The size at which text spans exactly the given width.
double SizeForWidth(cairo_t* cr, const Fonts& fonts, std::string_view text, Weight weight, double width);

void RoundedRect(cairo_t* cr, const Box& b, double radius);
// A blurred dark copy of a rounded box, offset by (dx, dy).
void PaintSoftShadow(cairo_t* cr, const Box& b, double radius, double blur, double alpha, double dx, double dy);
// Outlines a box on whole pixels (for crisp one-pixel lines).
void StrokePixelBox(cairo_t* cr, const Box& b);

// Deterministic noise in [0, 1): the same picture on every machine.
double Hash01(int x, int y, std::uint32_t seed);
double ValueNoise(double x, double y, std::uint32_t seed);

}  // namespace olvenna::artwork
