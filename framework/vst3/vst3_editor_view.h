#pragma once
// The editor as a VST3 host sees it: an IPlugView that opens the plug-in's
// editor in a platform window (graphics/iwindow.h: X11 on Linux, Win32 on
// Windows) inside the host's window, kept going by the platform's ticker
// (vst3_view_ticker.h: the host's run loop on Linux, the window's own timer
// on Windows). Nothing runs on a thread of its own.
//
// Size: fixed, the editor's size times the content scale (1 to 3), drawn at
// that scale. A new scale asks the host with IPlugFrame::resizeView; the
// window takes the new size (and scale) when the host answers with onSize,
// and getSize reports the old one until then.
//
// Keys: the window lets keys pass to the host's window, and onKeyDown
// declines every key except the navigation of an open popup menu, so the
// host's shortcuts keep working over the editor.
//
// Lifetime: the view holds a reference to the component, so the editor it
// shows outlives it even when the host lets go of the plug-in first. Closing
// (removed, or the last release) stops the ticker and destroys the window
// before returning.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread]
// (the host's UI thread); attached, onSize and setContentScaleFactor draw,
// so they allocate.

#include <atomic>
#include <memory>

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "framework/vst3/vst3_open_view.h"
#include "framework/vst3/vst3_view_ticker.h"

namespace olvenna {

class IGraphics;
class IPlugVST3;
class IWindow;

class Vst3EditorView final : public Steinberg::IPlugView,
                             public Steinberg::IPlugViewContentScaleSupport,
                             public IVst3OpenView {
 public:
  using tresult = Steinberg::tresult;
  using uint32 = Steinberg::uint32;

  // [main-thread] Takes a reference to `owner`; `graphics` belongs to its
  // editor. The reference count starts at 1, owned by the caller.
  Vst3EditorView(IPlugVST3& owner, IGraphics& graphics);
  Vst3EditorView(const Vst3EditorView&) = delete;
  Vst3EditorView& operator=(const Vst3EditorView&) = delete;

  // [main-thread] Window pixels per editor pixel of the open window (else
  // the scale the window will open with).
  double Scale() const override;
  Steinberg::IPlugView* PlugView() override { return this; }

  // ---- FUnknown ----
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // ---- IPlugView ----
  tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  tresult PLUGIN_API removed() override;
  tresult PLUGIN_API onWheel(float distance) override;
  tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
  tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
  tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
  tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  tresult PLUGIN_API canResize() override;
  tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // ---- IPlugViewContentScaleSupport ----
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

 private:
  ~Vst3EditorView();
  // The size of the window at a scale, in window pixels.
  Steinberg::ViewRect SizeAt(double scale) const;
  // Ends what the user left half done (a drag, an open menu), so that the
  // host sees every begun edit end.
  void FinishInput();

  std::atomic<uint32> mRefCount{1};
  IPlugVST3& mOwner;
  IGraphics& mGraphics;
  Steinberg::IPlugFrame* mFrame = nullptr;
  std::unique_ptr<IWindow> mWindow;
  std::unique_ptr<Vst3ViewTicker> mTicker;  // while attached
  double mScale = 1.0;                      // the content scale the host asked for
  Steinberg::ViewRect mSize;                // what getSize reports
};

}  // namespace olvenna
