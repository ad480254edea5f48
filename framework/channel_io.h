#pragma once
// The channel configurations a plug-in accepts, written as "in-out" pairs
// separated by spaces: "1-1 2-2" allows mono to mono and stereo to stereo.
// Pure functions (tags: framework/thread_contract.h).

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace olvenna {

struct ChannelIO {
  int mIn = 0;
  int mOut = 0;
  bool operator==(const ChannelIO&) const = default;
};

// [any-thread, allocates] The pairs in the order written; nullopt when the
// text is not a list of "digits-digits" pairs (an empty text is an empty
// list).
std::optional<std::vector<ChannelIO>> ParseChannelIO(std::string_view text);

// [any-thread]
bool IsChannelIOAllowed(std::span<const ChannelIO> allowed, int nIn, int nOut);

}  // namespace olvenna
