#include "graphics/graphics_module.h"

#include "graphics/draw_surface.h"
#include "graphics/iwindow.h"

namespace olvenna {

// The windows first: they show surfaces' pixels, never the other way round.
void ShutDownGraphics() {
  ShutDownWindowSystem();
  ShutDownDrawing();
}

}  // namespace olvenna
