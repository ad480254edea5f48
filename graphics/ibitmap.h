#pragma once
// An image for drawing: a shared, immutable Cairo image surface holding one
// or more frames stacked vertically. Frame i (counted from 1) of an image h
// rows high with n frames begins at row trunc(h·(i − 1)/n + 0.5) and is
// floor(h/n) rows high.
//
// A bitmap may be a placeholder: it has a size and frame count but no
// pixels (an image missing from the resources). Drawing it draws nothing,
// while controls still take their geometry from it.
//
// Thread contract: an IBitmap is a value; copies share the pixels, which are
// never written after loading. [thread-safe] for reading.

#include <cstddef>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace olvenna {

class IBitmap {
 public:
  IBitmap() = default;
  // Takes a reference of `surface` (an image surface); null makes a placeholder.
  IBitmap(cairo_surface_t* surface, int frames);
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
  bool HasPixels() const { return mSurface != nullptr; }
  cairo_surface_t* Surface() const { return mSurface.get(); }

 private:
  std::shared_ptr<cairo_surface_t> mSurface;
  int mW = 0, mH = 0, mN = 1;
};

}  // namespace olvenna
