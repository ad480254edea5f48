#pragma once
// Resampling an image frame to another size in software, for a drawing
// back end whose library is slow at it: GDI+ took 0.2 s for the background
// at scale 2 under Wine (the first view of an editor at that scale waited
// for it). Portable: the same pixels on every system.
//
// Threads (tags: framework/thread_contract.h): [any-thread, allocates].

#include "graphics/ibitmap.h"
#include "graphics/pixel_view.h"

namespace olvenna {

// Rows [top, top + h) and columns [0, w) of `src` resampled bilinearly to
// fill `out`, whose width and height are set and whose words are sized to
// them: premultiplied channels (A too) weighted alike, output pixel o sampling
// the source at (o + 0.5)·in/out − 0.5, weights in 1/256, rounded to the
// nearest. Samples beyond an edge repeat the edge pixel, so the border
// never darkens, and no row outside the frame is ever read.
void ResampleBilinear(const PixelView& src, int top, int w, int h, BitmapPixels& out);

}  // namespace olvenna
