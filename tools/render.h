#pragma once
// Rendering a file through the plug-in object the way a host plays it.

#include "plugin/olvenna.h"
#include "tools/audio_file.h"

namespace olvenna::cli {

// Runs `in` and then silence through the plug-in in host calls of `block`
// frames (after PrepareToProcess and Olvenna::CompletePendingIr). The result is time-aligned with `in` (the
// plug-in's one-block delay removed) and carries the reverb tail: exactly
// `tailSeconds` when that is >= 0, otherwise until 0.5 s of output stayed
// below −120 dBFS or the impulse response plus delays has passed.
Audio Render(Olvenna& plug, const Audio& in, int block, double tailSeconds);

}  // namespace olvenna::cli
