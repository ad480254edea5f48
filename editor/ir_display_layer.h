#pragma once
// The display's picture of one impulse response: an image that is added to
// the window (each channel plus the layer's, saturating), so that the
// waveform and the spectrogram brighten the artwork below them the way
// additive lines would, while the window only pays for one image paint per
// redraw however long the response is.
//
// Pixels are premultiplied ARGB words (graphics/pixel_view.h) with A = the
// largest channel, a valid premultiplied colour whose addition onto an
// opaque pixel adds exactly R, G and B.
//
// At a scale s the layer holds s × s pixels per editor pixel, lined up with
// the pixels of an IGraphics surface at that scale, so that its picture is
// drawn at the surface's resolution and painted without resampling.
//
// Thread contract: one thread at a time; the display guards it with its
// mutex (the worker fills it, the window's thread paints it).

#include <cstdint>
#include <vector>

#include "graphics/igraphics_types.h"
#include "graphics/pixel_view.h"

namespace olvenna {

class IrDisplayLayer {
 public:
  // A layer covering `area` (editor pixels) at `scale` (1 to 3) with
  // nothing added yet. Throws std::bad_alloc when the image cannot be made.
  explicit IrDisplayLayer(const IRECT& area, double scale = 1.0);
  IrDisplayLayer(const IrDisplayLayer&) = delete;
  IrDisplayLayer& operator=(const IrDisplayLayer&) = delete;

  // The area in the layer's own pixels (editor pixels at scale 1).
  const IRECT& Area() const { return mArea; }
  double Scale() const { return mScale; }
  // Adds (r, g, b), each 0..255, to the pixels x0..x1 (both included) of row
  // y, in the layer's pixels, saturating at 255; the parts outside the area
  // are dropped.
  void AddSpan(int x0, int x1, int y, int r, int g, int b);
  // The pixels, for IGraphics::AddPixelLayer at Area()'s top-left corner.
  PixelView View() const;

 private:
  uint32_t* Row(int y);

  IRECT mArea;
  double mScale;
  std::vector<uint32_t> mPixels;
};

}  // namespace olvenna
