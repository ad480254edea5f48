#pragma once
// Returning memory the computation no longer needs to the system.
//
// The impulse-response computation allocates and frees tens of megabytes per
// run (room tables, the decay's transforms, the engines' spectra), and the C
// library keeps freed memory in its heap for later requests instead of
// returning it: on glibc the worker thread's arena held 20 to 40 MB of free
// pages after a run of the longest presets, counted in the process's
// resident memory and added to the peak of the next run. So large blocks
// give their pages back as they are freed (AlignedVector does this), and the
// computation hands back the heap's free pages where a stage has freed its
// working memory (what other code, FFTW's plans for one, left there).
// Platform parts: engine/linux/, engine/win/.
//
// [any-thread, not the audio thread] They make system calls and may take the
// heap's locks briefly.

#include <cstddef>

namespace olvenna {

// Blocks from this size on give their pages back when they are freed: a
// system call per free, small beside the page faults of filling them.
inline constexpr std::size_t kReleasedBlockMinBytes = std::size_t(256) << 10;

// The whole pages inside [block, block + bytes), whose contents are about to
// be freed, may be dropped: the block is freed right after, and whoever
// allocates it again gets zero pages.
void ReleasePages(void* block, std::size_t bytes) noexcept;

// The heap's free pages go back to the system.
void ReturnFreeHeapMemory();

}  // namespace olvenna
