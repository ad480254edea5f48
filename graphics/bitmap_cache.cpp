#include "graphics/bitmap_cache.h"

#include <cctype>
#include <map>
#include <mutex>

#include "graphics/image_resources.h"

namespace olvenna {

namespace {

bool EndsInPng(std::string_view name) {
  if (name.size() < 3) return false;
  const std::string_view ext = name.substr(name.size() - 3);
  const char* png = "png";
  for (int i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(ext[i])) != png[i]) return false;
  }
  return true;
}

struct Cache {
  std::mutex mutex;
  std::map<int, IBitmap> images;
};

Cache& TheCache() {
  static Cache cache;  // process-wide: every editor shares the decoded images
  return cache;
}

}  // namespace

IBitmap LoadBitmapResource(int id, std::string_view fileName, int frames) {
  if (!EndsInPng(fileName)) return IBitmap();
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto it = cache.images.find(id);
  if (it == cache.images.end()) {
    const EmbeddedFile file = FindImageResource(id, fileName);
    IBitmap decoded = file ? IBitmap::FromPng(file.data, file.size, 1) : IBitmap();
    // A missing image is not remembered, so that nothing is pinned.
    if (decoded.W() == 0) return IBitmap();
    it = cache.images.emplace(id, decoded).first;
  }
  // The same pixels may be asked for with another frame count.
  return IBitmap(it->second.Pixels(), frames);
}

}  // namespace olvenna
