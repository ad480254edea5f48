/*
 * Supplies the Cairo drawing tools for the artwork pictures: colours, surfaces, fonts, text,
 * shapes, soft shadows and repeatable noise. Fonts loads two FreeType faces once and sets one of
 * them on a context each time text is measured or drawn. A shadow is drawn as an A8 mask, blurred
 * in place and then painted through the target context. Failures to create a surface, load a font
 * or write a PNG are thrown as std::runtime_error.
 */
#include "resources/img/artwork_canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace olvenna::artwork {

// Splits 0xRRGGBB into fractions of 255: 0x1c3154 gives 28, 49 and 84, or about 0.11, 0.19 and
// 0.33.
Rgb Hex(std::uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

void SetColor(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void AddStop(cairo_pattern_t* p, double offset, Rgb c, double alpha) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

Surface NewSurface(cairo_format_t format, int width, int height) {
  Surface s(cairo_image_surface_create(format, width, height));
  // Cairo reports a failed creation through the surface's status, not through a null pointer.
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot create surface");
  return s;
}

Context NewContext(const Surface& s) { return Context(cairo_create(s.get())); }

void WritePng(const Surface& s, const std::string& path) {
  cairo_surface_flush(s.get());
  if (cairo_surface_write_to_png(s.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path);
}

// ---------------------------------------------------------------- fonts

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// Cairo tells user data keys apart by address, so the content does not matter.
const cairo_user_data_key_t kFaceKey{};

void ReleaseFtFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

}  // namespace

struct Fonts::Impl {
  FT_Library library = nullptr;
  cairo_font_face_t* regular = nullptr;
  cairo_font_face_t* bold = nullptr;
  cairo_font_options_t* options = nullptr;

  cairo_font_face_t* Load(const char* file) {
    const std::string path = std::string(kFontDir) + file;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
      throw std::runtime_error("cannot load font " + path + " (install fonts-dejavu-core)");
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    // Cairo may keep the face in its caches past our own reference; the
    // FreeType face must live exactly as long as the Cairo face.
    cairo_font_face_set_user_data(cf, &kFaceKey, face, ReleaseFtFace);
    return cf;
  }
};

Fonts::Fonts() : mImpl(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&mImpl->library) != 0) throw std::runtime_error("cannot start FreeType");
  mImpl->regular = mImpl->Load("DejaVuSans.ttf");
  mImpl->bold = mImpl->Load("DejaVuSans-Bold.ttf");
  // Fixed rendering options: grey anti-aliasing with slight hinting keeps
  // small captions sharp without the colour fringes of sub-pixel rendering.
  mImpl->options = cairo_font_options_create();
  cairo_font_options_set_antialias(mImpl->options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(mImpl->options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(mImpl->options, CAIRO_HINT_METRICS_OFF);
}

// Contexts and surfaces should be gone by now: resetting Cairo's static data expects no live Cairo
// objects.
Fonts::~Fonts() {
  cairo_font_options_destroy(mImpl->options);
  cairo_font_face_destroy(mImpl->regular);
  cairo_font_face_destroy(mImpl->bold);
  // Empties Cairo's font caches so that every FreeType face is released
  // before the library that made it.
  cairo_debug_reset_static_data();
  FT_Done_FreeType(mImpl->library);
}

void Fonts::Use(cairo_t* cr, Weight weight, double size) const {
  cairo_set_font_face(cr, weight == Weight::Bold ? mImpl->bold : mImpl->regular);
  cairo_set_font_size(cr, size);
  cairo_set_font_options(cr, mImpl->options);
}

// ---------------------------------------------------------------- text

double TextWidth(cairo_t* cr, const Fonts& fonts, std::string_view text, const TextStyle& style) {
  fonts.Use(cr, style.weight, style.size);
  const std::string s(text);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.width;
}

// Measures at size 100 and scales in proportion: if the text is 400 wide there, a width of 89
// gives size 22.25. The text must have ink, because its measured width is the divisor.
double SizeForWidth(cairo_t* cr, const Fonts& fonts, std::string_view text, Weight weight, double width) {
  const double probe = 100;
  return probe * width / TextWidth(cr, fonts, text, {probe, {}, 1, weight});
}

void DrawText(cairo_t* cr, const Fonts& fonts, std::string_view text, double x, double baseline,
              const TextStyle& style, Align align, double shadow) {
  fonts.Use(cr, style.weight, style.size);
  const std::string s(text);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  // Place by the ink, not the advance, so centred captions look centred.
  double left = x - e.x_bearing;
  if (align == Align::Center) left = x - e.x_bearing - e.width / 2;
  if (align == Align::Right) left = x - e.x_bearing - e.width;
  // With x at 357.5, a bearing of 1 and a width of 100, centring gives 306.5, which becomes 307.
  left = std::round(left);
  // The shadow goes first so that the text covers it.
  if (shadow > 0) {
    cairo_set_source_rgba(cr, 0, 0, 0.02, shadow * style.alpha);
    cairo_move_to(cr, left, baseline + 1);
    cairo_show_text(cr, s.c_str());
  }
  SetColor(cr, style.color, style.alpha);
  cairo_move_to(cr, left, baseline);
  cairo_show_text(cr, s.c_str());
  // Showing text leaves a current point, which the next arc would join.
  cairo_new_path(cr);
}

// ---------------------------------------------------------------- shapes

void RoundedRect(cairo_t* cr, const Box& b, double radius) {
  // At most half the shorter side, so the corner arcs cannot overlap: a 40 by 10 box with radius 8
  // gets 5.
  const double r = std::min({radius, b.Width() / 2, b.Height() / 2});
  // Without a new sub-path Cairo would draw a line from a current point to the first arc. The
  // straight sides come from that same joining, arc to arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, b.right - r, b.top + r, r, -M_PI / 2, 0);
  cairo_arc(cr, b.right - r, b.bottom - r, r, 0, M_PI / 2);
  cairo_arc(cr, b.left + r, b.bottom - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, b.left + r, b.top + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void StrokePixelBox(cairo_t* cr, const Box& b) {
  // The half-pixel inset centres the line on whole pixels: for edges 10 and 20 it runs from 10.5
  // to 19.5 and fills pixels 10 and 19 exactly.
  cairo_rectangle(cr, b.left + 0.5, b.top + 0.5, b.Width() - 1, b.Height() - 1);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

namespace {

// One horizontal and one vertical running-sum pass over an A8 surface;
// three of them approximate a Gaussian.
void BoxBlurA8(cairo_surface_t* s, int radius) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<int> line(std::max(w, h));
  const int span = 2 * radius + 1;
  auto pass = [&](int count, int length, auto at) {
    for (int i = 0; i < count; ++i) {
      // Copied first, since the sliding window still needs values whose pixels have already been
      // overwritten.
      for (int j = 0; j < length; ++j) line[j] = at(i, j);
      int sum = 0;
      // The window for j = 0, with pixels past either end taken as the edge pixel. Radius 1 over 0
      // 0 255 0 0 gives 0 85 85 85 0.
      for (int j = -radius; j <= radius; ++j) sum += line[std::clamp(j, 0, length - 1)];
      for (int j = 0; j < length; ++j) {
        at(i, j) = static_cast<unsigned char>(sum / span);
        sum += line[std::min(j + radius + 1, length - 1)] - line[std::max(j - radius, 0)];
      }
    }
  };
  for (int k = 0; k < 3; ++k) {
    pass(h, w, [&](int y, int x) -> unsigned char& { return data[y * stride + x]; });
    pass(w, h, [&](int x, int y) -> unsigned char& { return data[y * stride + x]; });
  }
  cairo_surface_mark_dirty(s);
}

}  // namespace

void PaintSoftShadow(cairo_t* cr, const Box& b, double radius, double blur, double alpha, double dx, double dy) {
  // The margin leaves room for the soft edge, as the three blur rounds each spread it by the
  // radius: blur 10 gives radius 5, a reach of 15 and a margin of 22.
  const int margin = static_cast<int>(std::ceil(blur * 2)) + 2;
  const int w = static_cast<int>(std::ceil(b.Width())) + 2 * margin;
  const int h = static_cast<int>(std::ceil(b.Height())) + 2 * margin;
  Surface mask = NewSurface(CAIRO_FORMAT_A8, w, h);
  {
    Context m = NewContext(mask);
    RoundedRect(m.get(), {double(margin), double(margin), margin + b.Width(), margin + b.Height()}, radius);
    cairo_set_source_rgba(m.get(), 0, 0, 0, 1);
    cairo_fill(m.get());
  }
  BoxBlurA8(mask.get(), std::max(1, static_cast<int>(blur / 1.7)));
  cairo_set_source_rgba(cr, 0, 0, 0.03, alpha);
  // Takes the margin off again, so the blurred box lines up with b before the offset is added.
  cairo_mask_surface(cr, mask.get(), b.left - margin + dx, b.top - margin + dy);
}

// ---------------------------------------------------------------- noise

double Hash01(int x, int y, std::uint32_t seed) {
  // A multiply-xorshift mix of the coordinates (the finaliser of MurmurHash3).
  std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 0x8da6b343u) ^
                    (static_cast<std::uint32_t>(y) * 0xd8163841u);
  // Multiplying carries bits only upwards, so the shifts feed the high bits back into the low
  // ones.
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h / 4294967296.0;
}

// Blends the hashes of the four whole-number corners around the point, so the result stays within
// 0 to 1 and repeats for the same input and seed.
double ValueNoise(double x, double y, std::uint32_t seed) {
  // A plain cast would round towards zero; floor puts -0.5 in cell -1, not in cell 0.
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  // Its slope is zero at 0 and 1, so neighbouring cells meet without a visible crease.
  auto smooth = [](double t) { return t * t * (3 - 2 * t); };
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  const double top = Hash01(ix, iy, seed) + (Hash01(ix + 1, iy, seed) - Hash01(ix, iy, seed)) * tx;
  const double bottom = Hash01(ix, iy + 1, seed) + (Hash01(ix + 1, iy + 1, seed) - Hash01(ix, iy + 1, seed)) * tx;
  return top + (bottom - top) * ty;
}

}  // namespace olvenna::artwork
