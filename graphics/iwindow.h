#pragma once
// A native window that shows an IGraphics surface inside a host's window
// and feeds it the user's pointer and key input. Each platform supplies one
// (X11: x11_window.h). The window runs no thread and no loop of its own: the
// host's event loop calls ProcessEvents when EventFd() is readable and
// OnTimer at the editor's frame rate.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the host's UI thread).

#include <memory>
#include <string_view>

namespace olvenna {

class IGraphics;

class IWindow {
 public:
  virtual ~IWindow() = default;

  // The descriptor the host's loop watches; readable means ProcessEvents
  // has work. −1 when the platform delivers events another way.
  virtual int EventFd() const = 0;
  // Handles every event that is waiting; never blocks.
  virtual void ProcessEvents() = 0;
  // One frame: IGraphics::Tick, then the changed area is shown.
  virtual void OnTimer() = 0;
  // Redraws the whole surface and shows it.
  virtual void DrawAll() = 0;
  // Window pixels per editor pixel (1 to 3). The window takes the size
  // scale · editor size and the graphics object draws at that scale; the
  // pointer is mapped back to editor pixels.
  virtual void SetScale(double scale) = 0;
  virtual double Scale() const = 0;
  // The window's size in window pixels.
  virtual int PixelWidth() const = 0;
  virtual int PixelHeight() const = 0;
};

// Whether the platform's windows can be embedded into a parent of this
// kind (a VST3 platform type string, e.g. "X11EmbedWindowID").
bool IsPlatformWindowType(std::string_view type);

// A window for `graphics` inside `parent` (the platform's handle: an X11
// window ID), at `scale`. Null when the window system cannot be reached.
// `graphics` must outlive the window.
std::unique_ptr<IWindow> CreatePlatformWindow(IGraphics& graphics, void* parent, double scale);

}  // namespace olvenna
