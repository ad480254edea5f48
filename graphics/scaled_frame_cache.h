#pragma once
// Image frames resampled to one surface's scale (bilinear_resample.h), once
// each: resampling a large image on every redraw is slow, copying it is
// not. Keyed by the image's pixels and the frame's rows; an entry keeps its
// image alive, so that an address never comes to stand for another image.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the surface's thread).

#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "graphics/ibitmap.h"

namespace olvenna {

class ScaledFrameCache {
 public:
  explicit ScaledFrameCache(double scale) : mScale(scale) {}

  // Rows [top, top + h) and columns [0, w) of `bitmap` (which has pixels)
  // at the scale: round(w·scale) × round(h·scale) pixels, at least 1 × 1.
  // Valid while this object lives.
  const BitmapPixels& Get(const IBitmap& bitmap, int top, int w, int h);

 private:
  struct Key {
    const BitmapPixels* pixels;
    int top, w, h;
    bool operator<(const Key& o) const { return std::tie(pixels, top, w, h) < std::tie(o.pixels, o.top, o.w, o.h); }
  };
  double mScale;
  std::map<Key, std::pair<std::shared_ptr<const BitmapPixels>, BitmapPixels>> mFrames;
};

}  // namespace olvenna
