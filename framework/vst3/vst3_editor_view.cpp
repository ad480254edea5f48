#include "framework/vst3/vst3_editor_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/vst3/iplug_vst3.h"
#include "graphics/igraphics.h"
#include "graphics/iwindow.h"

namespace olvenna {

using namespace Steinberg;

namespace {

// The VST3 virtual key codes of the keys the editor handles.
constexpr int16 kVKeyReturn = 4;
constexpr int16 kVKeyEscape = 6;
constexpr int16 kVKeyUp = 12;
constexpr int16 kVKeyDown = 14;

int KeyOf(int16 keyCode) {
  switch (keyCode) {
    case kVKeyReturn: return kKeyReturn;
    case kVKeyEscape: return kKeyEscape;
    case kVKeyUp: return kKeyUp;
    case kVKeyDown: return kKeyDown;
    default: return kKeyOther;
  }
}

}  // namespace

Vst3EditorView::Vst3EditorView(IPlugVST3& owner, IGraphics& graphics) : mOwner(owner), mGraphics(graphics) {
  mOwner.addRef();
  mSize = SizeAt(mScale);
}

Vst3EditorView::~Vst3EditorView() {
  if (mWindow) removed();  // a host that let go without closing
  setFrame(nullptr);
  mOwner.release();
}

double Vst3EditorView::Scale() const { return mWindow ? mWindow->Scale() : mScale; }

ViewRect Vst3EditorView::SizeAt(double scale) const {
  return ViewRect(0, 0, int32(std::lround(mGraphics.Width() * scale)),
                  int32(std::lround(mGraphics.Height() * scale)));
}

// ---- FUnknown ----------------------------------------------------------------------

tresult PLUGIN_API Vst3EditorView::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!iid) return kInvalidArgument;
  auto is = [&](const FUID& wanted) { return FUnknownPrivate::iidEqual(iid, wanted); };
  if (is(FUnknown::iid) || is(IPlugView::iid)) {
    *obj = static_cast<IPlugView*>(this);
  } else if (is(IPlugViewContentScaleSupport::iid)) {
    *obj = static_cast<IPlugViewContentScaleSupport*>(this);
  } else {
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API Vst3EditorView::addRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PLUGIN_API Vst3EditorView::release() {
  const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// ---- opening and closing ------------------------------------------------------------

tresult PLUGIN_API Vst3EditorView::isPlatformTypeSupported(FIDString type) {
  return type && IsPlatformWindowType(type) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vst3EditorView::setFrame(IPlugFrame* frame) {
  if (frame) frame->addRef();
  if (mFrame) mFrame->release();
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API Vst3EditorView::attached(void* parent, FIDString type) {
  if (!parent || !type || !IsPlatformWindowType(type)) return kResultFalse;
  if (mWindow || mOwner.OpenView()) return kResultFalse;  // one window per editor
  mWindow = CreatePlatformWindow(mGraphics, parent, mScale);
  // Without a ticker nothing would ever draw: refuse, and the host shows its
  // own editor instead of a blank one.
  if (mWindow) mTicker = StartVst3ViewTicker(mFrame, *mWindow, mGraphics.FPS());
  if (!mTicker) {
    mWindow.reset();
    return kResultFalse;
  }
  mSize = SizeAt(mWindow->Scale());
  mOwner.SetOpenView(this);
  mGraphics.Tick();  // values changed while no window was open
  mWindow->DrawAll();
  return kResultOk;
}

tresult PLUGIN_API Vst3EditorView::removed() {
  if (!mWindow) return kResultFalse;
  FinishInput();
  // Stopped before the window goes: nothing calls a window that is gone.
  mTicker.reset();
  mWindow.reset();
  if (mOwner.OpenView() == this) mOwner.SetOpenView(nullptr);
  return kResultOk;
}

void Vst3EditorView::FinishInput() {
  if (mGraphics.IsPopupOpen()) mGraphics.OnKeyDown(-1, -1, kKeyEscape);
  mGraphics.OnMouseUp(-1, -1, IMouseMod());
  mGraphics.OnMouseOut();
}

// ---- keys and wheel: the window gets the pointer itself -----------------------------------

tresult PLUGIN_API Vst3EditorView::onWheel(float /*distance*/) { return kResultFalse; }

tresult PLUGIN_API Vst3EditorView::onKeyDown(char16 /*key*/, int16 keyCode, int16 /*modifiers*/) {
  const int key = KeyOf(keyCode);
  // Only an open menu takes keys; anything else belongs to the host.
  if (!mWindow || key == kKeyOther || !mGraphics.IsPopupOpen()) return kResultFalse;
  mGraphics.OnKeyDown(-1, -1, key);
  mWindow->OnTimer();
  return kResultTrue;
}

tresult PLUGIN_API Vst3EditorView::onKeyUp(char16 /*key*/, int16 /*keyCode*/, int16 /*modifiers*/) {
  return kResultFalse;
}

tresult PLUGIN_API Vst3EditorView::onFocus(TBool /*state*/) { return kResultOk; }

// ---- size and scale -----------------------------------------------------------------------

tresult PLUGIN_API Vst3EditorView::getSize(ViewRect* size) {
  if (!size) return kInvalidArgument;
  *size = mSize;
  return kResultOk;
}

// The window follows the size the host settles on; the scale is read back
// from it, so pointer and picture agree even when the host refused a size.
tresult PLUGIN_API Vst3EditorView::onSize(ViewRect* newSize) {
  if (!newSize) return kInvalidArgument;
  mSize = *newSize;
  if (mWindow && newSize->getWidth() > 0) {
    mWindow->SetScale(
        std::clamp(double(newSize->getWidth()) / mGraphics.Width(), IGraphics::kMinScale, IGraphics::kMaxScale));
  }
  return kResultTrue;
}

tresult PLUGIN_API Vst3EditorView::canResize() { return kResultFalse; }

tresult PLUGIN_API Vst3EditorView::checkSizeConstraint(ViewRect* rect) {
  if (!rect) return kInvalidArgument;
  const ViewRect fixed = SizeAt(Scale());
  rect->right = rect->left + fixed.getWidth();
  rect->bottom = rect->top + fixed.getHeight();
  return kResultTrue;
}

tresult PLUGIN_API Vst3EditorView::setContentScaleFactor(ScaleFactor factor) {
  if (!(factor > 0.0f)) return kInvalidArgument;  // also NaN
  const double scale = std::clamp(double(factor), IGraphics::kMinScale, IGraphics::kMaxScale);
  if (scale == mScale) return kResultOk;
  mScale = scale;
  ViewRect wanted = SizeAt(scale);
  // Not open yet: the window opens at the new size, which getSize reports.
  if (!mWindow || !mFrame) {
    mSize = wanted;
    return kResultOk;
  }
  // The host answers with onSize, possibly from inside this call.
  return mFrame->resizeView(this, &wanted) == kResultOk ? kResultOk : kResultFalse;
}

}  // namespace olvenna

namespace olvenna {

Steinberg::IPlugView* CreateVst3EditorView(IPlugVST3& owner, IGraphics& graphics) {
  return new Vst3EditorView(owner, graphics);
}

}  // namespace olvenna
