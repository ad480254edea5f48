#pragma once
// The host contract on threads: whether the audio thread ever waits for the
// host's main thread while that thread restores states, recalls presets,
// moves parameters and reads the state.

#include <string>

namespace olvenna::bench {

// Block 64 at 48 kHz in real time for a few seconds against a main thread
// that keeps calling and two threads that keep the cores busy: the worst
// callback (swaps of a computation's result apart) and the worst wait,
// appended to `report` as a table. Returns whether no callback waited and
// none but a swap did more than half the block period of work.
bool RunHostLockBench(std::string& report);

}  // namespace olvenna::bench
