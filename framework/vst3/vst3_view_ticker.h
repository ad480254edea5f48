#pragma once
// What keeps an open editor window going: the one platform part of the VST3
// view (framework/vst3/<platform>/). On Linux the host's run loop does
// (Steinberg::Linux::IRunLoop, asked of the IPlugFrame the host gives in
// setFrame): the window's X connection as an event source and a timer
// at the editor's frame rate. A Windows window gets its messages from the
// host's message loop and ticks itself with a window timer, so there is
// nothing to start.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread]
// (the host's UI thread).

#include <memory>

#include "pluginterfaces/gui/iplugview.h"

namespace olvenna {

class IWindow;

class Vst3ViewTicker {
 public:
  // [main-thread, allocates] Stops: nothing calls the window after the
  // destructor returns.
  virtual ~Vst3ViewTicker() = default;
};

// [main-thread, allocates] Starts driving `window` at `fps` frames per second for a view whose host
// gave `frame` (may be null); null when that cannot be done here, and then
// the view refuses to open rather than show a window that never draws.
std::unique_ptr<Vst3ViewTicker> StartVst3ViewTicker(Steinberg::IPlugFrame* frame, IWindow& window, int fps);

}  // namespace olvenna
