/*
 * An open scope zeroes and arms a per-thread count that the platform's hooks raise on each heap
 * request, while one size limit shared by all threads decides which requests those hooks refuse.
 */
#include "support/alloc_counter.h"

#include <atomic>
#include <cstdint>

#include "support/alloc_hooks.h"

namespace {
thread_local bool tCounting = false;
thread_local std::size_t tCount = 0;
std::atomic<std::size_t> gFailAbove{SIZE_MAX};
}  // namespace

namespace olvenna::test {
AllocationScope::AllocationScope() {
  tCount = 0;
  tCounting = true;
}
AllocationScope::~AllocationScope() { tCounting = false; }
std::size_t AllocationScope::Count() const { return tCount; }
bool AllocationCountingAvailable() { return kAllocationHooksInstalled; }
bool AllocationHooksReachModules() { return kAllocationHooksInstalled && kAllocationHooksReachModules; }
void FailAllocationsAbove(std::size_t bytes) { gFailAbove.store(bytes); }

void NoteAllocation() {
  if (tCounting) ++tCount;
}
// Strictly greater: with a limit of 1024, a request for 1024 bytes passes and 1025 fails.
bool AllocationRefused(std::size_t bytes) { return bytes > gFailAbove.load(std::memory_order_relaxed); }
}  // namespace olvenna::test
