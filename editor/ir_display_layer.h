#pragma once
// The display's picture of one impulse response: an image that is added to
// the window (each channel plus the layer's, saturating), so that the
// waveform and the spectrogram brighten the artwork below them the way
// additive lines would, while the window only pays for one image paint per
// redraw however long the response is.
//
// Pixels are premultiplied ARGB (Cairo's ARGB32) with A = the largest
// channel, a valid premultiplied colour whose ADD onto an opaque pixel adds
// exactly R, G and B.
//
// At a scale s the layer holds s × s pixels per editor pixel, lined up with
// the pixels of an IGraphics surface at that scale, so that its picture is
// drawn at the surface's resolution and painted without resampling.
//
// Thread contract: one thread at a time; the display guards it with its
// mutex (the worker fills it, the window's thread paints it).

#include <cstdint>

#include "graphics/igraphics_types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace olvenna {

class IrDisplayLayer {
 public:
  // A layer covering `area` (editor pixels) at `scale` (1 to 3) with
  // nothing added yet. Throws std::bad_alloc when the image cannot be made.
  explicit IrDisplayLayer(const IRECT& area, double scale = 1.0);
  ~IrDisplayLayer();
  IrDisplayLayer(const IrDisplayLayer&) = delete;
  IrDisplayLayer& operator=(const IrDisplayLayer&) = delete;

  // The area in the layer's own pixels (editor pixels at scale 1).
  const IRECT& Area() const { return mArea; }
  double Scale() const { return mScale; }
  // Adds (r, g, b), each 0..255, to the pixels x0..x1 (both included) of row
  // y, in the layer's pixels, saturating at 255; the parts outside the area
  // are dropped.
  void AddSpan(int x0, int x1, int y, int r, int g, int b);
  // Ends the additions; call before the first Paint.
  void Commit();
  // Adds the layer onto the context's target at its place.
  void Paint(cairo_t* cr) const;

 private:
  uint32_t* Row(int y) const;

  IRECT mArea;
  double mScale;
  cairo_surface_t* mSurface = nullptr;
  uint8_t* mData = nullptr;
  int mStride = 0;
};

}  // namespace olvenna
