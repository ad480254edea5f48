#include "framework/vst3/vst3_stream_io.h"

#include <algorithm>
#include <limits>

namespace olvenna {
namespace {

using Steinberg::int32;

int32 ChunkOf(std::size_t remaining) {
  return static_cast<int32>(std::min<std::size_t>(remaining, std::numeric_limits<int32>::max()));
}

}  // namespace

std::size_t ReadUpTo(Steinberg::IBStream& stream, std::uint8_t* dst, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const int32 want = ChunkOf(size - done);
    int32 got = 0;
    // After an error the count cannot be trusted, and neither can the bytes.
    if (stream.read(dst + done, want, &got) != Steinberg::kResultOk) break;
    // Zero is the end of the stream; a count above the request is a lie.
    if (got <= 0 || got > want) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool WriteAll(Steinberg::IBStream& stream, const std::uint8_t* src, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const int32 want = ChunkOf(size - done);
    int32 put = 0;
    // The interface takes a non-const buffer but only reads it.
    if (stream.write(const_cast<std::uint8_t*>(src + done), want, &put) != Steinberg::kResultOk) return false;
    if (put <= 0 || put > want) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace olvenna
