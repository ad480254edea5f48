#pragma once
// The audio callback's cost.

#include <string>

namespace olvenna {
class Olvenna;
}

namespace olvenna::bench {

inline constexpr int kCallbackRate = 48000;

// CPU ms per second of audio of the callback on `seconds` of stereo noise or
// of silence, at kCallbackRate in blocks of `block`.
double CallbackMs(Olvenna& plug, int block, double seconds, bool silence);

bool RunCallbackBench(int repetitions, std::string& report);

}  // namespace olvenna::bench
