#pragma once
// Reading and writing a host's IBStream without trusting it: a stream may
// hand out fewer bytes than asked per call, report nonsense counts or fail
// half-way, and none of that may cost more than the bytes it did deliver.
// Both calls are [main-thread] (hosts save and restore there) and cost what
// the host's stream costs (tags: framework/thread_contract.h).

#include <cstddef>
#include <cstdint>

#include "pluginterfaces/base/ibstream.h"

namespace olvenna {

// [main-thread, blocks] Reads until `size` bytes are in `dst`, the stream
// ends or fails (a host's stream may read a file). Returns
// the number of bytes read; never reads past `size`.
std::size_t ReadUpTo(Steinberg::IBStream& stream, std::uint8_t* dst, std::size_t size);

// [main-thread, blocks] Writes all `size` bytes; false when the
// stream failed or stalled.
bool WriteAll(Steinberg::IBStream& stream, const std::uint8_t* src, std::size_t size);

}  // namespace olvenna
