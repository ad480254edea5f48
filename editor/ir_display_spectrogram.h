#pragma once
// The spectrogram of the display, drawn into its layer: one column per
// analysis frame on the warped time axis (columns that do not advance by a
// whole pixel are left out, so at most one per pixel is drawn), one row per
// bin with bin 0 at the bottom, each cell adding the spectrogram colour
// scaled by its level between −120 dB (nothing) and 0 dB (the full colour;
// louder bins show the full colour too).
//
// Thread contract: runs on the worker under the display's mutex.

#include "editor/ir_display_geometry.h"
#include "editor/ir_display_layer.h"
#include "synth/spectrogram_analysis.h"
#include "graphics/igraphics_types.h"

namespace olvenna {

void RasterizeSpectrogram(const IrDisplayGeometry& geometry, const SpectrogramAnalysis& analysis, const IColor& color,
                          IrDisplayLayer& layer);

}  // namespace olvenna
