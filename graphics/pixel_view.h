#pragma once
// Pixels as the graphics layer hands them out, whatever draws them: 32-bit
// premultiplied ARGB words (alpha in the top byte, blue in the bottom one,
// native byte order: B, G, R, A in memory on x86), rows `stride` bytes
// apart. What windows copy to the screen, what tests read back, and what the
// response display adds onto the editor.
//
// Threads (tags: framework/thread_contract.h): a value, [any-thread]; the
// pixels belong to whoever handed the view out.

#include <cstddef>
#include <cstdint>

namespace olvenna {

struct PixelView {
  std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes

  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride); }
  explicit operator bool() const { return data != nullptr; }
};

}  // namespace olvenna
