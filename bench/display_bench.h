#pragma once
// The impulse-response display: what an update costs the worker (analysis
// and the picture prepared from it), what a redraw costs the window, and the
// memory the display keeps.

#include <string>

#include "engine/aligned_vector.h"

namespace olvenna::bench {

// CPU seconds of one display update with `ir` (the median of `repeats`),
// on a display that already shows another response, as in the plug-in.
double DisplayUpdateSeconds(int sampleRate, const AlignedVector<float>& ir, int repeats = 3);

// The editor row: update, redraw and memory for the factory preset `slot`
// (the longest) at 48 and 96 kHz, appended to `report` as a table. Returns
// whether the targets are met (update at 48 kHz <= 60 ms, redraw <= 2 ms,
// memory <= 40 MB).
bool RunDisplayBench(int slot, int repeats, std::string& report);

}  // namespace olvenna::bench
