#pragma once
// Files built into the module (PNG images and the font), so that the plug-in
// works when its bundle is copied alone. The build generates the table from
// resources/img/*.png and the font file.

#include <cstddef>
#include <string_view>

namespace olvenna {

struct EmbeddedFile {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  explicit operator bool() const { return data != nullptr; }
};

// [any-thread] By base name ("Circle_small.png", "DejaVuSans.ttf"); a path
// counts by its last component. Empty when the module has no such file.
EmbeddedFile FindEmbeddedFile(std::string_view name);

}  // namespace olvenna
