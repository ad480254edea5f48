// glibc: the malloc family is replaced by functions that note the request
// and pass it on to glibc's own entry points, so allocations inside C
// libraries (FFTW, Cairo) count too; operator new goes through malloc. So is
// mmap for anonymous memory, which large blocks come from
// (engine/system_memory.h); glibc's own mappings (its heap, thread stacks)
// do not pass through it.

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "support/alloc_hooks.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OLVENNA_COUNT_ALLOCATIONS 0
#else
#define OLVENNA_COUNT_ALLOCATIONS 1
#endif

namespace olvenna::test {
// The extern declarations in the header give both constants external linkage; a namespace-scope
// const is otherwise private to its file.
const bool kAllocationHooksInstalled = OLVENNA_COUNT_ALLOCATIONS != 0;
const bool kAllocationHooksReachModules = true;
}

#if OLVENNA_COUNT_ALLOCATIONS
using olvenna::test::AllocationRefused;
using olvenna::test::NoteAllocation;

extern "C" {
// The replacements below must call these entry points, since calling malloc by its own name would
// recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t n) {
  NoteAllocation();
  return AllocationRefused(n) ? nullptr : __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t s) {
  NoteAllocation();
  return AllocationRefused(n * s) ? nullptr : __libc_calloc(n, s);
}
void* realloc(void* p, std::size_t n) {
  NoteAllocation();
  // A refusal leaves the old block at p allocated and unchanged, as a failed realloc does.
  return AllocationRefused(n) ? nullptr : __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t a, std::size_t n) {
  NoteAllocation();
  return AllocationRefused(n) ? nullptr : __libc_memalign(a, n);
}
void* memalign(std::size_t a, std::size_t n) {
  NoteAllocation();
  return AllocationRefused(n) ? nullptr : __libc_memalign(a, n);
}
void* mmap(void* address, std::size_t n, int protection, int flags, int fd, off_t offset) {
  // File mappings skip this branch, so they are neither counted nor refused.
  if (flags & MAP_ANONYMOUS) {
    NoteAllocation();
    if (AllocationRefused(n)) {
      errno = ENOMEM;
      return MAP_FAILED;
    }
  }
  // Goes straight to the kernel because a call to mmap would land here again; on failure syscall
  // sets errno and returns -1, which is MAP_FAILED as a pointer.
  return reinterpret_cast<void*>(syscall(SYS_mmap, address, n, protection, flags, fd, offset));
}
int posix_memalign(void** out, std::size_t a, std::size_t n) {
  NoteAllocation();
  void* p = AllocationRefused(n) ? nullptr : __libc_memalign(a, n);
  // Failure is reported through the return value, and *out keeps its old value.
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
  if (void* p = aligned_alloc(static_cast<std::size_t>(a),
                              (n + static_cast<std::size_t>(a) - 1) & ~(static_cast<std::size_t>(a) - 1)))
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
