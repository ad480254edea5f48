#pragma once
// XImages over Cairo image surfaces, for XPutImage without a copy: a 24-bit
// TrueColor visual with 32-bit pixels has the surface's byte layout.

typedef struct _XDisplay Display;
typedef struct _XImage XImage;
typedef struct _cairo_surface cairo_surface_t;

namespace olvenna {

// An XImage over the surface's pixels (which stay the surface's); `visual`
// is an X Visual*. Null on failure.
XImage* WrapSurfacePixels(Display* display, void* visual, cairo_surface_t* surface);
// Destroys the XImage, not the pixels.
void UnwrapSurfacePixels(XImage* image);

}  // namespace olvenna
