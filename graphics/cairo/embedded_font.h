#pragma once
// The one typeface of the editor, built into the module (DejaVu Sans, the
// system's stand-in for "Verdana"), so that text looks the same on every
// machine and no installed font is needed. Tags of
// framework/thread_contract.h beside each call.

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_font_options cairo_font_options_t;

namespace olvenna {

// [any-thread, allocates, locks] Loaded once per process through FreeType and kept for the
// process's life; null when the module holds no font (then text is skipped).
cairo_font_face_t* EmbeddedFontFace();
// [any-thread] Font size (em) that gives a cell (ascent + descent) of one
// pixel: multiply by a style's size.
double EmSizePerCellPixel();
// [any-thread] Grey anti-aliasing, slight hinting: crisp small text that does
// not depend on the desktop's font settings.
const cairo_font_options_t* EditorFontOptions();

}  // namespace olvenna
