// Windows: the heap takes blocks above 512 KB (the room tables, the
// transforms' buffers, the engines' spectra) straight from the virtual
// memory manager and returns them when they are freed, and decommits large
// free ranges of its own, so there is nothing to do here.

#include "engine/heap_release.h"

namespace olvenna {

void ReleasePages(void*, std::size_t) noexcept {}

void ReturnFreeHeapMemory() {}

}  // namespace olvenna
