#pragma once
// The processing set-up assumed until a host announces one: what a new
// plug-in instance is built for, the rate its display shows a response at,
// and what tools that stand in for a host use when not told otherwise.

namespace olvenna {

inline constexpr int kDefaultSampleRate = 44100;
inline constexpr int kDefaultBlockSize = 512;

}  // namespace olvenna
