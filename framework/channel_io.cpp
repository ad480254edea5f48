/*
 * Turns the text into pairs by cutting it at spaces and tabs, splitting each token at its dash and
 * reading both sides as counts; one bad token rejects the whole text.
 */
#include "framework/channel_io.h"

#include <algorithm>
#include <charconv>

namespace olvenna {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// A whole non-negative decimal number, nothing else; no sign, no overflow.
std::optional<int> ParseCount(std::string_view digits) {
  // from_chars itself accepts a leading minus, so "1--1" would otherwise give -1 for the second
  // count.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  int value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<ChannelIO> ParsePair(std::string_view token) {
  // Splitting at the first dash leaves "2-3" of "1-2-3" for the second count, where parsing stops
  // short of the end and fails.
  const std::size_t dash = token.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto in = ParseCount(token.substr(0, dash));
  const auto out = ParseCount(token.substr(dash + 1));
  if (!in || !out) return std::nullopt;
  return ChannelIO{*in, *out};
}

}  // namespace

std::optional<std::vector<ChannelIO>> ParseChannelIO(std::string_view text) {
  std::vector<ChannelIO> pairs;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    // Checked after skipping blanks, so trailing ones end the list instead of yielding an empty
    // token.
    if (pos == text.size()) break;
    std::size_t end = pos;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    const auto pair = ParsePair(text.substr(pos, end - pos));
    if (!pair) return std::nullopt;
    pairs.push_back(*pair);
    pos = end;
  }
  return pairs;
}

// Both counts must match one pair exactly; an empty list allows nothing.
bool IsChannelIOAllowed(std::span<const ChannelIO> allowed, int nIn, int nOut) {
  return std::find(allowed.begin(), allowed.end(), ChannelIO{nIn, nOut}) != allowed.end();
}

}  // namespace olvenna
