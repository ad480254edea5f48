// Windows: the C runtime's malloc cannot be replaced from a program, so the
// counter sees the C++ heap: operator new in all its forms (the containers,
// every AlignedVector), not FFTW's own allocations. Aligned requests take
// the runtime's aligned heap, which needs its own free.

#include <malloc.h>

#include <cstdlib>
#include <new>

#include "support/alloc_hooks.h"

using olvenna::test::AllocationRefused;
using olvenna::test::NoteAllocation;

namespace olvenna::test {
const bool kAllocationHooksInstalled = true;
const bool kAllocationHooksReachModules = false;
}

void* operator new(std::size_t n) {
  NoteAllocation();
  if (void* p = AllocationRefused(n) ? nullptr : std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  NoteAllocation();
  return AllocationRefused(n) ? nullptr : std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) {
  NoteAllocation();
  if (void* p = AllocationRefused(n) ? nullptr : _aligned_malloc(n ? n : 1, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
