#pragma once
// What the platform's allocation hooks (support/<platform>/alloc_hooks.cpp)
// share with the counter: each heap request is noted, and may be refused.

#include <cstddef>

namespace olvenna::test {

// False where the hooks stand aside (sanitizer builds, whose runtime owns
// the heap).
extern const bool kAllocationHooksInstalled;
// Whether a module loaded at run time allocates through the hooks too.
extern const bool kAllocationHooksReachModules;

void NoteAllocation();
bool AllocationRefused(std::size_t bytes);

}  // namespace olvenna::test
