// Linux: large blocks are private anonymous mappings, so freeing one unmaps
// it. In sanitizer builds they come from the heap, where the sanitizers
// watch them. malloc_trim returns the free pages inside every arena of the
// heap (since glibc 2.8).

#include <malloc.h>
#include <sys/mman.h>

#include <new>

#include "engine/system_memory.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OLVENNA_PAGES_FROM_HEAP 1
#else
#define OLVENNA_PAGES_FROM_HEAP 0
#endif

namespace olvenna {

void* AllocatePages(std::size_t bytes) {
#if OLVENNA_PAGES_FROM_HEAP
  return ::operator new(bytes, std::align_val_t{64});
#else
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
#endif
}

void FreePages(void* block, std::size_t bytes) noexcept {
#if OLVENNA_PAGES_FROM_HEAP
  ::operator delete(block, bytes, std::align_val_t{64});
#else
  munmap(block, bytes);
#endif
}

void ReturnFreeHeapMemory() { malloc_trim(0); }

}  // namespace olvenna
