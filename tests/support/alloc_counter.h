#pragma once
// Counts heap allocations made by the current thread while a scope is open.
// Test programs link a replacement for operator new and the malloc family.

#include <cstddef>

namespace olvenna::test {

struct AllocationScope {
  AllocationScope();
  ~AllocationScope();
  std::size_t Count() const;
};

// False in sanitizer builds, where the sanitizer owns malloc.
bool AllocationCountingAvailable();

// While set, every heap request above `bytes`, on any thread, fails as if
// memory had run out (SIZE_MAX turns it off).
void FailAllocationsAbove(std::size_t bytes);

}  // namespace olvenna::test
