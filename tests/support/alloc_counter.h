#pragma once
// Counts heap allocations made by the current thread while a scope is open.
// Test programs link a replacement for operator new (and, on Linux, the
// malloc family): support/<platform>/alloc_hooks.cpp.

#include <cstddef>

namespace olvenna::test {

struct AllocationScope {
  AllocationScope();
  ~AllocationScope();
  std::size_t Count() const;
};

// False in sanitizer builds, where the sanitizer owns malloc.
bool AllocationCountingAvailable();
// Whether counting and refusals reach into a loaded module (a VST3 bundle):
// on Linux the module's malloc is ours; a Windows DLL has its own heap
// functions, linked into it.
bool AllocationHooksReachModules();

// While set, every heap request above `bytes`, on any thread, fails as if
// memory had run out (SIZE_MAX turns it off).
void FailAllocationsAbove(std::size_t bytes);

}  // namespace olvenna::test
