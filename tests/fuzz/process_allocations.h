#pragma once
// Counts the heap allocations the current thread makes while a scope is
// open, in every build the fuzz targets run in: through the sanitizer's
// allocation hooks when AddressSanitizer owns malloc, through the test
// allocation counter otherwise.

#include <cstddef>

namespace olvenna::fuzz {

class ProcessAllocations {
 public:
  ProcessAllocations();
  ~ProcessAllocations();
  ProcessAllocations(const ProcessAllocations&) = delete;
  ProcessAllocations& operator=(const ProcessAllocations&) = delete;
  std::size_t Count() const;
};

}  // namespace olvenna::fuzz
