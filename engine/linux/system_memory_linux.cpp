// Linux: large blocks are private anonymous mappings. In sanitizer builds
// they come from the heap, where the sanitizers watch them. malloc_trim
// returns the free pages inside every arena of the heap (since glibc 2.8).
//
// Freed blocks are kept mapped, up to kKeptBytes in all, and their pages
// moved (mremap, no copy) into the next large blocks: a fresh mapping costs
// a page fault every 4 KB, 1.5 µs each on the target machine, and a change
// of the longest response frees and allocates some 50 MB. The pages kept are
// ones that the next computation takes again at its start (the replaced
// engines' go to the next decay's buffers, the decay's to the new engines),
// so the peak of a computation stays where it was.

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "engine/system_memory.h"

namespace olvenna {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPagesFromHeap = true;
#else
constexpr bool kPagesFromHeap = false;
#endif

constexpr std::size_t kKeptBytes = std::size_t(16) << 20;

std::size_t PageBytes() {
  static const std::size_t bytes = std::size_t(sysconf(_SC_PAGESIZE));
  return bytes;
}

std::size_t WholePages(std::size_t bytes) {
  const std::size_t page = PageBytes();
  return (bytes + page - 1) / page * page;
}

class KeptPages {
 public:
  // Moves kept pages over the start of `block` (`bytes`, whole pages), the
  // most recently kept first; returns how many bytes it covered.
  std::size_t MoveInto(char* block, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::size_t covered = 0;
    while (covered < bytes && !mRanges.empty()) {
      Range& r = mRanges.back();
      std::size_t n = std::min(r.bytes, bytes - covered);
      // A kept block that was itself put together from moved pages spans
      // several mappings, and one move stays within one: shorter moves up
      // to the next mapping.
      while (n > 0 && mremap(r.at, n, n, MREMAP_MAYMOVE | MREMAP_FIXED, block + covered) == MAP_FAILED)
        n = n / 2 / PageBytes() * PageBytes();
      if (n == 0) {  // not even a page moves: give the range back
        munmap(r.at, r.bytes);
        mBytes -= r.bytes;
        mRanges.pop_back();
        continue;
      }
      r.at += n;
      r.bytes -= n;
      mBytes -= n;
      covered += n;
      if (r.bytes == 0) mRanges.pop_back();
    }
    return covered;
  }

  // Keeps what fits of `block` (`bytes`, whole pages) and unmaps the rest.
  void Keep(char* block, std::size_t bytes) noexcept {
    std::size_t kept = 0;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      kept = std::min(bytes, kKeptBytes - mBytes);
      if (kept > 0) {
        try {
          mRanges.push_back({block, kept});
          mBytes += kept;
        } catch (const std::bad_alloc&) {
          kept = 0;
        }
      }
    }
    if (kept < bytes) munmap(block + kept, bytes - kept);
  }

  void Release() noexcept {
    std::vector<Range> ranges;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      ranges.swap(mRanges);
      mBytes = 0;
    }
    for (const Range& r : ranges) munmap(r.at, r.bytes);
  }

 private:
  struct Range {
    char* at;
    std::size_t bytes;
  };
  std::mutex mMutex;
  std::vector<Range> mRanges;
  std::size_t mBytes = 0;
};

KeptPages& Kept() {
  static KeptPages kept;
  return kept;
}

}  // namespace

void* AllocatePages(std::size_t bytes) {
  if (kPagesFromHeap) return ::operator new(bytes, std::align_val_t(64));
  const std::size_t whole = WholePages(bytes);
  void* block = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  Kept().MoveInto(static_cast<char*>(block), whole);
  return block;
}

void FreePages(void* block, std::size_t bytes) noexcept {
  if (kPagesFromHeap) {
    ::operator delete(block, bytes, std::align_val_t(64));
    return;
  }
  Kept().Keep(static_cast<char*>(block), WholePages(bytes));
}

void ReleaseKeptPages() noexcept {
  if (!kPagesFromHeap) Kept().Release();
}

void ReturnFreeHeapMemory() { malloc_trim(0); }

// 64 KB: below what the heap maps apart (128 KB at least), and larger than
// the holes an arena keeps below its top, so it comes from the top. Written
// once, so that no optimiser drops the allocation.
HeapTopGuard::HeapTopGuard() : mBlock(std::malloc(std::size_t(64) << 10)) {
  if (mBlock) *static_cast<volatile char*>(mBlock) = 0;
}

HeapTopGuard::~HeapTopGuard() { std::free(mBlock); }

}  // namespace olvenna
