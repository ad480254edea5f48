#pragma once
// The host contract on the plug-in mutex: how long the audio thread waits
// for it while the host's main thread saves the state, moves parameters and
// asks for the tail.

#include <string>

namespace olvenna::bench {

// Block 64 at 48 kHz in real time for a few seconds against a main thread
// that keeps calling; the worst and the 99.9th percentile wait per callback,
// appended to `report` as a table. Returns whether the worst wait is within
// 50 µs.
bool RunHostLockBench(std::string& report);

}  // namespace olvenna::bench
