#include "graphics/cairo/embedded_font.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "graphics/embedded_files.h"

namespace olvenna {

namespace {

constexpr const char* kFontFile = "DejaVuSans.ttf";

struct Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
  double emPerCell = 1.0;
  cairo_font_options_t* options = nullptr;
};

// Kept for the process's life on purpose: cairo may hold the face in caches
// until exit, and a module may build many editors.
Font* LoadFont() {
  auto* f = new Font;
  f->options = cairo_font_options_create();
  cairo_font_options_set_antialias(f->options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(f->options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(f->options, CAIRO_HINT_METRICS_ON);
  const EmbeddedFile file = FindEmbeddedFile(kFontFile);
  if (!file || FT_Init_FreeType(&f->library) != 0) return f;
  if (FT_New_Memory_Face(f->library, file.data, FT_Long(file.size), 0, &f->face) != 0) return f;
  f->cairoFace = cairo_ft_font_face_create_for_ft_face(f->face, 0);
  // Cell height of the typeface in em: what a Windows font height measures.
  const double cell = double(f->face->ascender - f->face->descender) / double(f->face->units_per_EM);
  if (cell > 0.0) f->emPerCell = 1.0 / cell;
  return f;
}

const Font& TheFont() {
  static const Font* font = LoadFont();
  return *font;
}

}  // namespace

cairo_font_face_t* EmbeddedFontFace() { return TheFont().cairoFace; }
double EmSizePerCellPixel() { return TheFont().emPerCell; }
const cairo_font_options_t* EditorFontOptions() { return TheFont().options; }

}  // namespace olvenna
