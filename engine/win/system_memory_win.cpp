// Windows: the heap takes blocks above 512 KB straight from the virtual
// memory manager and returns them when they are freed, and decommits large
// free ranges of its own, so large blocks come from the heap (where the
// tests' allocation counter sees them) and there is nothing else to hand
// back.

#include <new>

#include "engine/system_memory.h"

namespace olvenna {

void* AllocatePages(std::size_t bytes) { return ::operator new(bytes, std::align_val_t(64)); }

void FreePages(void* block, std::size_t bytes) noexcept { ::operator delete(block, bytes, std::align_val_t(64)); }

// The heap keeps nothing of ours apart.
void ReleaseKeptPages() noexcept {}

void ReturnFreeHeapMemory() {}

HeapTopGuard::HeapTopGuard() = default;
HeapTopGuard::~HeapTopGuard() = default;

}  // namespace olvenna
