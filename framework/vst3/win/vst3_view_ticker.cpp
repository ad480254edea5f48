// Windows: the window receives its messages from the host's message loop
// and ticks itself with a window timer (graphics/win32/), so there is
// nothing to start.

#include "framework/vst3/vst3_view_ticker.h"

namespace olvenna {

std::unique_ptr<Vst3ViewTicker> StartVst3ViewTicker(Steinberg::IPlugFrame*, IWindow&, int) {
  return std::make_unique<Vst3ViewTicker>();
}

}  // namespace olvenna
