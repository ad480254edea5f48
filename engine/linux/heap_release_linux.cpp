// glibc. A freed block's pages stay resident until the heap returns them,
// which it does for the top of the main heap alone; madvise drops a block's
// pages at once. malloc_trim returns the free pages inside every arena (since
// glibc 2.8), though not the top of a thread's arena.

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

#include "engine/heap_release.h"

namespace olvenna {

void ReleasePages(void* block, std::size_t bytes) noexcept {
  const std::uintptr_t page = 4096;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void ReturnFreeHeapMemory() { malloc_trim(0); }

}  // namespace olvenna
