#pragma once
// Rendering a file through the plug-in object the way a host plays it.

#include "plugin/olvenna.h"
#include "tools/audio_file.h"

namespace olvenna::cli {

// Runs `in` and then silence through the plug-in in host calls of `block`
// frames (after PrepareToProcess and Olvenna::CompletePendingIr). The result
// is time-aligned with `in` (the plug-in's one-block delay removed) and
// carries the reverb tail: exactly `tailSeconds` when that is >= 0,
// otherwise the response length plus the longest delay, so the length is
// the same for every block size.
Audio Render(Olvenna& plug, const Audio& in, int block, double tailSeconds);

}  // namespace olvenna::cli
