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
#include <vector>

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

  // The aligned operator new of C++17 rather than aligned_alloc, which the
  // Windows C runtime lacks; it throws std::bad_alloc when out of memory.
  T* allocate(std::size_t n) {
    if (n > max_size()) throw std::bad_array_new_length();
    return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{Alignment}));
  }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{Alignment}); }

  static constexpr std::size_t max_size() noexcept {
    return (std::numeric_limits<std::size_t>::max() - Alignment) / sizeof(T);
  }

  template <typename U>
  bool operator==(const AlignmentAllocator<U, Alignment>&) const noexcept { return true; }
};

template <typename T>
using AlignedVector = std::vector<T, AlignmentAllocator<T, 32>>;

using Complex = std::complex<float>;
using Spectrum = AlignedVector<Complex>;

}  // namespace olvenna
