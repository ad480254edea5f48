#pragma once
// Peak resident memory of plug-in instances, each measurement in a child
// process of its own (the peak of a process only grows): one instance per
// factory preset at 48 and 96 kHz, and 16 instances of "Hall" in one
// process. Each instance is opened as a host opens a project (state, set-up,
// activation), plays a second of noise, and then hears a change of "High
// Decay" while it keeps playing until the new response is in and the one it
// replaced has rung out, so the peak covers a computation beside a playing
// pair and a swap with a retiring pair.

#include <string>

namespace olvenna::bench {

// Appends the tables to `report`; false when a target is missed. `self` is
// this program, started again for each measurement; `longest` is the factory
// slot of the longest response.
bool RunMemoryBench(const char* self, int longest, std::string& report);

// Child-process entry (olvenna_bench --memory-probe INSTANCES PRESET RATE):
// prints the peak resident memory in kB, then the process's own before any
// instance existed.
int MemoryProbe(int instances, int preset, int rate);

}  // namespace olvenna::bench
