#pragma once
// The editor: building it (images decoded, font loaded), a full redraw, a
// frame with one knob changed, and its memory.

#include <string>

namespace olvenna::bench {

// Appends an "Editor" section to `report`; returns whether every target is met.
bool RunEditorBench(int repetitions, std::string& report);

}  // namespace olvenna::bench
