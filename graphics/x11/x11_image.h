#pragma once
// XImages over the graphics surface's pixels, for XPutImage without a copy:
// a 24-bit TrueColor visual with 32-bit pixels has the surface's byte
// layout. Every call is [main-thread, allocates] (tags:
// framework/thread_contract.h).

typedef struct _XDisplay Display;
typedef struct _XImage XImage;

#include "graphics/pixel_view.h"

namespace olvenna {

// An XImage over the pixels (which stay the surface's); `visual` is an X
// Visual*. Null on failure.
XImage* WrapSurfacePixels(Display* display, void* visual, const PixelView& pixels);
// Destroys the XImage, not the pixels.
void UnwrapSurfacePixels(XImage* image);

}  // namespace olvenna
