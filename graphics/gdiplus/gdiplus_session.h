#pragma once
// GDI+ for the module: started on first use (never inside DllMain, where
// the loader lock forbids it) and shut down when the module is unloaded
// (ShutDownDrawing, draw_surface.h, from ShutDownGraphics) if no GDI+ object
// it made is left then: the drawing surfaces hold the session while they
// live, and while one does GDI+ stays. Tags of framework/thread_contract.h
// beside each call.
//
// The Windows headers come first, without NOMINMAX: GDI+'s headers use the
// min and max macros, which are taken away again right after.

#include <windows.h>
// (separate block: GDI+ after windows.h)
#include <gdiplus.h>
#undef min
#undef max

#include <string>

namespace olvenna {

// [any-thread, allocates, locks] Starts GDI+ once per module; false when it cannot start.
bool EnsureGdiplus();
// [any-thread, allocates, locks] A surface holds GDI+ objects from Acquire (true: started) to
// Release; no shut-down happens in between. ShutDownDrawing frees the
// typeface and shuts GDI+ down, unless a surface still holds it (then GDI+
// stays for the process's life); harmless when GDI+ never started.
bool AcquireGdiplus();
void ReleaseGdiplus();

// [any-thread, allocates, locks] The editor's typeface (DejaVu Sans from the module's embedded
// files) in a private collection; null without it.
const Gdiplus::FontFamily* EditorFontFamily();

// [main-thread, allocates, locks] The editor's typeface for text whose
// cell (ascent plus descent) is `cellHeight` pixels, and that ascent; made
// once per height and kept until GDI+ shuts down; null without it.
const Gdiplus::Font* EditorFont(double cellHeight, double& ascent);

// [any-thread, allocates, locks] The bounds of a text laid out with the typographic
// format (trailing spaces counted), measured on a Graphics of the session's
// own, one caller at a time; false without GDI+.
bool MeasureTypographic(const std::wstring& text, const Gdiplus::Font& font, Gdiplus::RectF& bounds);

}  // namespace olvenna
