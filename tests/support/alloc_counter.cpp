#include "support/alloc_counter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OLVENNA_COUNT_ALLOCATIONS 0
#else
#define OLVENNA_COUNT_ALLOCATIONS 1
#endif

namespace {
thread_local bool tCounting = false;
thread_local std::size_t tCount = 0;
std::atomic<std::size_t> gFailAbove{SIZE_MAX};
inline void Note() {
  if (tCounting) ++tCount;
}
inline bool Refused(std::size_t n) { return n > gFailAbove.load(std::memory_order_relaxed); }
}  // namespace

namespace olvenna::test {
AllocationScope::AllocationScope() {
  tCount = 0;
  tCounting = true;
}
AllocationScope::~AllocationScope() { tCounting = false; }
std::size_t AllocationScope::Count() const { return tCount; }
bool AllocationCountingAvailable() { return OLVENNA_COUNT_ALLOCATIONS != 0; }
void FailAllocationsAbove(std::size_t bytes) { gFailAbove.store(bytes); }
}  // namespace olvenna::test

#if OLVENNA_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t n) {
  Note();
  return Refused(n) ? nullptr : __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t s) {
  Note();
  return Refused(n * s) ? nullptr : __libc_calloc(n, s);
}
void* realloc(void* p, std::size_t n) {
  Note();
  return Refused(n) ? nullptr : __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t a, std::size_t n) {
  Note();
  return Refused(n) ? nullptr : __libc_memalign(a, n);
}
void* memalign(std::size_t a, std::size_t n) {
  Note();
  return Refused(n) ? nullptr : __libc_memalign(a, n);
}
int posix_memalign(void** out, std::size_t a, std::size_t n) {
  Note();
  void* p = Refused(n) ? nullptr : __libc_memalign(a, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

void* operator new(std::size_t n) {
  if (void* p = malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = aligned_alloc(static_cast<std::size_t>(a), (n + static_cast<std::size_t>(a) - 1) &
                                                               ~(static_cast<std::size_t>(a) - 1)))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free(p); }
#endif
