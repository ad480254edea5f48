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

}  // namespace olvenna::test
