#pragma once
// Plug-in level benchmarks: the audio callback, impulse-response synthesis
// per factory preset, and the memory of one instance.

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
bool RunMemoryBench(const char* self, std::string& report);
// Child-process entry: builds one instance holding `preset` and prints its
// peak resident memory in kB.
int MemoryProbe(int preset);

}  // namespace olvenna::bench
