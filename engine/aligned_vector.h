#pragma once
// Aligned storage for every sample, impulse-response and spectrum buffer, so
// that SIMD loops can use aligned loads.
//
// Threads (the tags of framework/thread_contract.h): the allocator is
// [any-thread, allocates]; a vector belongs to one thread at a time.

#include <complex>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/system_memory.h"

namespace olvenna {

template <typename T, std::size_t Alignment>
struct AlignmentAllocator {
  static_assert(Alignment >= alignof(T) && (Alignment & (Alignment - 1)) == 0,
                "alignment must be a power of two at least alignof(T)");
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = AlignmentAllocator<U, Alignment>;
  };

  AlignmentAllocator() noexcept = default;
  template <typename U>
  AlignmentAllocator(const AlignmentAllocator<U, Alignment>&) noexcept {}

  // Large blocks straight from the system (system_memory.h); the others
  // from the aligned operator new of C++17 rather than aligned_alloc, which
  // the Windows C runtime lacks. Both throw std::bad_alloc when out of memory.
  T* allocate(std::size_t n) {
    if (n > max_size()) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    static_assert(Alignment <= 64, "AllocatePages aligns to 64 bytes");
    if (bytes >= kPageBlockMinBytes) return static_cast<T*>(AllocatePages(bytes));
    return static_cast<T*>(::operator new(bytes, std::align_val_t(Alignment)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kPageBlockMinBytes)
      FreePages(p, bytes);
    else
      ::operator delete(p, std::align_val_t(Alignment));
  }

  static constexpr std::size_t max_size() noexcept {
    return (std::numeric_limits<std::size_t>::max() - Alignment) / sizeof(T);
  }

  template <typename U>
  bool operator==(const AlignmentAllocator<U, Alignment>&) const noexcept {
    return true;
  }
};

template <typename T>
using AlignedVector = std::vector<T, AlignmentAllocator<T, 32>>;

// The same storage for scratch that every use writes before it reads:
// resize leaves new elements of trivial types as the memory holds them
// instead of zeroing them first (8 MB at the decay's longest transforms, a
// pass through memory that the transforms' inputs overwrite anyway).
template <typename T>
struct ScratchAllocator : AlignmentAllocator<T, 32> {
  template <typename U>
  struct rebind {
    using other = ScratchAllocator<U>;
  };
  ScratchAllocator() noexcept = default;
  template <typename U>
  ScratchAllocator(const ScratchAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using ScratchVector = std::vector<T, ScratchAllocator<T>>;

using Complex = std::complex<float>;
using Spectrum = AlignedVector<Complex>;

}  // namespace olvenna
