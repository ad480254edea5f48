#pragma once
// What a new impulse response costs the audio callback: while the outgoing
// engine pair rings out its tail on silence next to the new pair, and once
// it has been let go.

#include <string>

namespace olvenna::bench {

// The default preset and "Hall" at 48 kHz, blocks 64 and 512: the steady
// callback cost, the cost while the outgoing pair rings and the cost after,
// appended to `report` as a table. Returns whether the targets are met (at
// most twice the steady cost while it rings, no extra cost after).
bool RunHandoverBench(int repetitions, std::string& report);

}  // namespace olvenna::bench
