#pragma once
// Memory from the system and back to it.
//
// The impulse-response computation allocates and frees tens of megabytes per
// run (room tables, the decay's transforms, the engines' spectra). Through
// the C library's heap that memory would stay resident after it is freed:
// glibc keeps freed memory of a thread's arena for later requests, and once
// a large block has been freed it serves every request up to that size from
// its arenas too, so that an instance of the longest presets would hold 6 to
// 40 MB of freed pages on top of what it uses. So the blocks of
// AlignedVector from kPageBlockMinBytes on come straight from the system and
// go straight back (on Windows the heap does this itself for large blocks),
// and the computation hands back the heap's free pages where a stage has
// freed what other code (FFTW's plans) allocated. Platform parts:
// engine/linux/, engine/win/.
//
// Threads: tags of framework/thread_contract.h beside each call; none of
// these is for the audio thread (system calls).

#include <cstddef>

namespace olvenna {

// A system call per block, small beside filling its pages.
inline constexpr std::size_t kPageBlockMinBytes = std::size_t(256) << 10;

// [main-thread or worker-thread, allocates] A block of `bytes` (at least
// kPageBlockMinBytes), aligned to 64 bytes at least, whose contents are
// unspecified (the vectors that use it construct their elements). Throws
// std::bad_alloc when the system refuses.
void* AllocatePages(std::size_t bytes);
// [main-thread or worker-thread, allocates] Returns a block of
// AllocatePages with its size. Where the platform part keeps freed pages for
// the next blocks (Linux: up to 16 MB in all), they stay resident until
// taken or released.
void FreePages(void* block, std::size_t bytes) noexcept;
// [main-thread or worker-thread, allocates] The kept pages go back to the
// system (when an instance goes away).
void ReleaseKeptPages() noexcept;

// [main-thread or worker-thread, allocates, locks] The heap's free pages go
// back to the system.
void ReturnFreeHeapMemory();

// [main-thread or worker-thread, allocates] While it lives, what the calling
// thread allocated before it and frees meanwhile lies below the top of the
// thread's heap, where ReturnFreeHeapMemory finds it: glibc hands back the
// free pages inside a thread's arena but never that arena's top, where a
// large block freed last would merge and stay resident (the decay's
// full-length forward plan: 3.5 MB at 2^20 points in 6 runs of 8 without
// it, none with it). Nothing to do where the heap returns memory itself.
class HeapTopGuard {
 public:
  HeapTopGuard();
  ~HeapTopGuard();
  HeapTopGuard(const HeapTopGuard&) = delete;
  HeapTopGuard& operator=(const HeapTopGuard&) = delete;

 private:
  void* mBlock = nullptr;
};

}  // namespace olvenna
