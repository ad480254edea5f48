#pragma once
// The waveform of the display, drawn into its layer: a one-pixel line from
// the origin on the baseline to the first sample's point, then from each
// sample's point to the next, every line (both end points included) adding
// the waveform colour to the pixels it covers.
//
// A response of millions of samples crowds thousands of points into each
// pixel column, where their lines are vertical runs; each run costs one
// entry in a per-column difference table, and the pixels' coverage comes out
// of one sum per column. The cost is therefore linear in the samples with a
// small constant, plus one logarithm per column boundary instead of one per
// sample.
//
// Thread contract: runs on the worker under the display's mutex.

#include "editor/ir_display_geometry.h"
#include "editor/ir_display_layer.h"
#include "engine/aligned_vector.h"
#include "graphics/igraphics_types.h"

namespace olvenna {

// Adds the waveform of `samples` (n = geometry.pointCount of them) to
// `layer`; each line adds colour · A / 255 to each channel of its pixels.
void RasterizeWaveform(const IrDisplayGeometry& geometry, const float* samples, const IColor& color,
                       IrDisplayLayer& layer);

}  // namespace olvenna
