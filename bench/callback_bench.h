#pragma once
// Plug-in level benchmarks: the audio callback, impulse-response synthesis
// per factory preset, and the memory of one instance.

#include <string>

namespace olvenna::bench {

bool RunCallbackBench(int repetitions, std::string& report);
bool RunMemoryBench(const char* self, std::string& report);
// Child-process entry: builds one instance holding `preset` and prints its
// peak resident memory in kB.
int MemoryProbe(int preset);

}  // namespace olvenna::bench
