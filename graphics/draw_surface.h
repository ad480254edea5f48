#pragma once
// The drawing back end: one image of surface pixels that the graphics
// layer's calls draw into. The class is the seam; each platform's drawing
// library implements it in a folder of its own (Cairo: graphics/cairo/,
// GDI+: graphics/gdiplus/), and the rest of the layer never names it.
//
// Coordinates: the drawing calls take editor pixels; the surface holds
// Scale() surface pixels per editor pixel and draws at that resolution.
// The clip and the raw pixels are in surface pixels.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (one thread at a time), except where one says otherwise.

#include <memory>
#include <string_view>
#include <vector>

#include "graphics/ibitmap.h"
#include "graphics/igraphics_types.h"
#include "graphics/pixel_view.h"

namespace olvenna {

struct TextMetrics {
  double advance = 0;  // pen movement over the whole text, editor pixels
  double ascent = 0;   // the typeface's ascent at the style's size
};

class DrawSurface {
 public:
  // A surface of pixelWidth × pixelHeight at `scale`, all pixels zero.
  // Throws std::bad_alloc when it cannot be made.
  DrawSurface(int pixelWidth, int pixelHeight, double scale);
  ~DrawSurface();
  DrawSurface(const DrawSurface&) = delete;
  DrawSurface& operator=(const DrawSurface&) = delete;

  // A redraw: the drawing calls until EndRedraw are clipped to `pixels`.
  void BeginRedraw(const IRECT& pixels);
  void EndRedraw();

  // Anti-aliased where the shape's edge is not on pixel edges, blended by
  // the colour's A.
  void FillRect(const IColor& color, const IRECT& rect);
  void FillCircle(float cx, float cy, float radius, const IColor& color);
  // Rows [top, top + h) and columns [0, w) of the bitmap with their top-left
  // corner at (x, y), blended over; `smooth`: filtered for a scale above 1
  // (never reaching past those rows), else pixel for pixel.
  void DrawImage(const IBitmap& bitmap, int top, int w, int h, int x, int y, bool smooth);
  // `utf8` (valid UTF-8) in the embedded typeface, the style's size and
  // colour, the pen starting at (x, baseline).
  void ShowText(const IText& style, std::string_view utf8, double x, double baseline);
  // [main-thread, allocates, locks] False when there is nothing to draw with
  // (no font, size 0).
  static bool MeasureText(const IText& style, std::string_view utf8, TextMetrics& out);

  // The pixels, with every drawing call before finished. Raw writes must be
  // announced with PixelsChanged before the next drawing call.
  PixelView Pixels();
  void PixelsChanged(const IRECT& pixels);

 private:
  struct Impl;
  struct ImplDeleter {
    void operator()(Impl* impl) const;
  };
  std::unique_ptr<Impl, ImplDeleter> mImpl;
};

// [any-thread, allocates] The back end's image codecs. DecodePng: premultiplied pixels
// as PixelView lays them out; false when the bytes are not a PNG image.
bool DecodePng(const unsigned char* data, std::size_t size, BitmapPixels& out);
bool EncodePng(const PixelView& pixels, std::vector<unsigned char>& out);

// [main-thread] The module is about to be unloaded: what the drawing
// library keeps for the whole module goes, unless a surface still lives
// (GDI+: its session and the typeface, started again by the next surface).
// Called by ShutDownGraphics (graphics_module.h).
void ShutDownDrawing();

}  // namespace olvenna
