/*
 * Looks a frame up by its key and resamples it only on a miss; nothing is evicted.
 */
#include "graphics/scaled_frame_cache.h"

#include <algorithm>
#include <cmath>

#include "graphics/bilinear_resample.h"

namespace olvenna {

const BitmapPixels& ScaledFrameCache::Get(const IBitmap& bitmap, int top, int w, int h) {
  const Key key{bitmap.Pixels().get(), top, w, h};
  auto found = mFrames.find(key);
  if (found != mFrames.end()) return found->second.second;
  BitmapPixels out;
  out.width = std::max(1, int(std::lround(w * mScale)));
  out.height = std::max(1, int(std::lround(h * mScale)));
  out.words.assign(std::size_t(out.width) * std::size_t(out.height), 0u);
  ResampleBilinear(bitmap.View(), top, w, h, out);
  // Map nodes stay put when others are added, so references returned earlier remain valid.
  return mFrames.emplace(key, std::make_pair(bitmap.Pixels(), std::move(out))).first->second.second;
}

}  // namespace olvenna
