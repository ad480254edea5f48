#pragma once
// The X11-only facet of the editor's window: its events arrive on the
// window's own X connection, whose descriptor the host's run loop watches
// (Linux VST3 hosts: IRunLoop::registerEventHandler); readable means
// ProcessEvents has work. Windows of other systems get their events another
// way and have no such facet.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the host's UI thread).

namespace olvenna {

class IWindow;

class IX11EventSource {
 public:
  // The X connection's descriptor (a socket).
  virtual int EventFd() const = 0;
  // Handles every event that is waiting; never blocks.
  virtual void ProcessEvents() = 0;

 protected:
  ~IX11EventSource() = default;
};

// The facet of a window made by CreatePlatformWindow on X11; null for any
// other window.
IX11EventSource* X11EventSourceOf(IWindow& window);

}  // namespace olvenna
