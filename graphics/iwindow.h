#pragma once
// A native window that shows an IGraphics surface inside a host's window
// and feeds it the user's pointer and key input. Each platform supplies one
// (X11: x11/x11_window.h, Win32: win32/win32_window.h); what they do alike
// lives in window_policy.h. The window runs no thread and no loop of its
// own: the host's loop delivers its events and calls OnTimer at the
// editor's frame rate. How events arrive is the platform's: on X11 the loop
// watches the window's X connection (a facet only X11 windows have,
// x11/x11_event_source.h); on Windows it dispatches the window's messages,
// its timer among them.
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

  // One frame: IGraphics::Tick, then the changed area is shown (the first
  // frame shows everything).
  virtual void OnTimer() = 0;
  // Redraws the whole surface and shows it.
  virtual void DrawAll() = 0;
  // Window pixels per editor pixel (limited to IGraphics::kMinScale ..
  // kMaxScale). The window takes the size scale · editor size and the
  // graphics object draws at that scale; the pointer is mapped back to
  // editor pixels.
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

// [main-thread] The module is about to be unloaded and no window is left:
// the window system's parts kept for the whole module go (Win32: the window class,
// registered again by the next window). Called by ShutDownGraphics
// (graphics_module.h).
void ShutDownWindowSystem();

}  // namespace olvenna
