#pragma once
// Compositing premultiplied pixels (as PixelView lays them out) in
// software, for a drawing back end whose library is slow at it: GDI+ took
// 50 ms to blend a full-size background under Wine, and 7 ms (30 ms at
// scale 2) to fill the editor with opaque rectangles. Portable: the same
// pixels on every system.
//
// Threads (tags: framework/thread_contract.h): every call is [any-thread],
// on pixels the caller alone writes.

#include <cstdint>

#include "graphics/igraphics_types.h"
#include "graphics/pixel_view.h"

namespace olvenna {

// A colour as a straight ARGB word, each channel limited to 0..255 (which
// is also its premultiplied word when it is opaque).
std::uint32_t PackColor(const IColor& color);

// Source-over, channel by channel (A too): d = s + d·(255 − sA)/255,
// rounded to the nearest. Source pixel (srcX, srcY) lands on the top-left
// corner of `to`, which lies inside `dst`; the source covers its size.
void BlendOver(const PixelView& src, int srcX, int srcY, const PixelView& dst, const IRECT& to);

// All of `src` blended over `dst` with its top-left corner at pixel (x, y),
// cut to `clip` and to `dst`.
void BlendOverAt(const PixelView& src, int x, int y, const PixelView& dst, const IRECT& clip);

// Every pixel of `to`, cut to `dst`, set to `word`.
void FillPixels(const PixelView& dst, const IRECT& to, std::uint32_t word);

}  // namespace olvenna
