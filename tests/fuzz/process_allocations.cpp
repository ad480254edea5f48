#include "fuzz/process_allocations.h"

#if defined(__SANITIZE_ADDRESS__)
#define OLVENNA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OLVENNA_ASAN 1
#endif
#endif

#if OLVENNA_ASAN

#include <cstdlib>

// GCC ships no header for it, but both compilers' runtimes have the hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

extern "C" void __sanitizer_print_stack_trace();

namespace {

thread_local bool tCounting = false;
thread_local std::size_t tCount = 0;
// FUZZ_ALLOC_TRACE=1 prints where each counted allocation was made.
const bool gTrace = std::getenv("FUZZ_ALLOC_TRACE") != nullptr;

void OnMalloc(const volatile void*, std::size_t) {
  if (!tCounting) return;
  ++tCount;
  if (gTrace && tCount <= 3) __sanitizer_print_stack_trace();
}
void OnFree(const volatile void*) {}

// Installed before main, so no scope ever runs unhooked.
const int gHooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

}  // namespace

namespace olvenna::fuzz {
ProcessAllocations::ProcessAllocations() {
  (void)gHooked;
  tCount = 0;
  tCounting = true;
}
ProcessAllocations::~ProcessAllocations() { tCounting = false; }
std::size_t ProcessAllocations::Count() const { return tCount; }
}  // namespace olvenna::fuzz

#else

#include <optional>

#include "support/alloc_counter.h"

namespace {
// The counter's scope is not nestable across objects: one at a time.
thread_local std::optional<olvenna::test::AllocationScope> tScope;
}  // namespace

namespace olvenna::fuzz {
ProcessAllocations::ProcessAllocations() { tScope.emplace(); }
ProcessAllocations::~ProcessAllocations() { tScope.reset(); }
std::size_t ProcessAllocations::Count() const { return tScope ? tScope->Count() : 0; }
}  // namespace olvenna::fuzz

#endif
