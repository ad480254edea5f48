#pragma once
// An image for drawing: shared, immutable premultiplied pixels (as
// PixelView lays them out) holding one or more frames stacked vertically.
// Frame i (counted from 1) of an image h rows high with n frames begins at
// row trunc(h·(i − 1)/n + 0.5) and is floor(h/n) rows high.
//
// A bitmap may be a placeholder: it has a size and frame count but no
// pixels (an image missing from the resources). Drawing it draws nothing,
// while controls still take their geometry from it.
//
// Threads (tags: framework/thread_contract.h): an IBitmap is a value; copies
// share the pixels, which are never written after loading. Every call is
// [any-thread]; the ones that decode or copy allocate (FromPng, Placeholder,
// the constructor and copies, which count references).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/igraphics_types.h"
#include "graphics/pixel_view.h"

namespace olvenna {

struct BitmapPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> words;  // width × height, rows without padding
};

// The pixels for a back end to read (never to write).
PixelView ViewOf(const BitmapPixels& pixels);

class IBitmap {
 public:
  IBitmap() = default;
  // Shares `pixels`; null makes a placeholder.
  IBitmap(std::shared_ptr<const BitmapPixels> pixels, int frames);
  // No pixels, just the geometry.
  static IBitmap Placeholder(int width, int height, int frames);
  // Decodes PNG bytes; an empty bitmap (W() == 0) when they do not decode.
  static IBitmap FromPng(const unsigned char* data, std::size_t size, int frames);

  int W() const { return mW; }
  int H() const { return mH; }  // all frames together
  int N() const { return mN; }
  int FrameHeight() const { return mN > 0 ? mH / mN : 0; }
  // First row of frame i (1-based); i is limited to 1..N().
  int FrameTop(int i) const;
  bool HasPixels() const { return mPixels != nullptr; }
  const std::shared_ptr<const BitmapPixels>& Pixels() const { return mPixels; }
  // The pixels for a back end to read (never to write).
  PixelView View() const;
  // The colour of pixel (x, y) of the whole strip, straight (not
  // premultiplied); zero outside or without pixels.
  IColor GetPixel(int x, int y) const;

 private:
  std::shared_ptr<const BitmapPixels> mPixels;
  int mW = 0, mH = 0, mN = 1;
};

// A premultiplied pixel word as a straight colour.
IColor UnpremultiplyPixel(std::uint32_t p);

}  // namespace olvenna
