#include "graphics/igraphics.h"

#include <cairo.h>

#include <algorithm>

#include "graphics/popup_menu_view.h"

namespace olvenna {

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<unsigned char>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Joins regions that overlap, so that no area is painted twice in a frame.
std::vector<IRECT> MergeOverlapping(std::vector<IRECT> regions) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < regions.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < regions.size(); ++j) {
        if (!regions[i].Intersects(regions[j])) continue;
        regions[i] = regions[i].Union(regions[j]);
        regions.erase(regions.begin() + std::ptrdiff_t(j));
        merged = true;
        break;
      }
    }
  }
  return regions;
}

}  // namespace

IGraphics::IGraphics(IParamDelegate& delegate, int width, int height, int fps)
    : mDelegate(delegate),
      mWidth(std::max(width, 1)),
      mHeight(std::max(height, 1)),
      mFps(fps > 0 ? fps : kDefaultFps),
      mLinkOpener(CreatePlatformLinkOpener()) {
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
  mCairo = cairo_create(mSurface);
  mClip = IRECT(0, 0, mWidth, mHeight);
}

IGraphics::~IGraphics() {
  mPopup.reset();
  mControls.clear();
  cairo_destroy(mCairo);
  cairo_surface_destroy(mSurface);
}

IControl* IGraphics::AttachControl(std::unique_ptr<IControl> control) {
  IControl* c = control.get();
  c->mGraphics = this;
  double seen = -1.0;
  const int p = c->ParamIdx();
  if (p >= 0 && p < mDelegate.NParams()) {
    // The parameter's own default, not whatever value it holds now: a
    // double-click must undo a preset, not return to it.
    c->SetDefaultValue(mDelegate.ParamDefaultNormalised(p));
    seen = mDelegate.ParamNormalised(p);
    c->SetValueFromPlug(seen);
  }
  mControls.push_back(std::move(control));
  mSeenValues.push_back(seen);
  c->MarkDirty();
  return c;
}

int IGraphics::IndexOf(const IControl* control) const {
  for (std::size_t i = 0; i < mControls.size(); ++i) {
    if (mControls[i].get() == control) return int(i);
  }
  return -1;
}

void IGraphics::PollParameters() {
  const int n = mDelegate.NParams();
  for (std::size_t i = 0; i < mControls.size(); ++i) {
    const int p = mControls[i]->ParamIdx();
    if (p < 0 || p >= n) continue;
    const double v = mDelegate.ParamNormalised(p);
    if (v == mSeenValues[i]) continue;
    mSeenValues[i] = v;
    mControls[i]->SetValueFromPlug(v);
  }
}

void IGraphics::AddPendingRegion(const IRECT& region) {
  const IRECT r = region.Intersect(IRECT(0, 0, mWidth, mHeight));
  if (!r.Empty()) mPendingRegions.push_back(r);
}

IRECT IGraphics::Tick() {
  PollParameters();
  if (mLinkOpener) mLinkOpener->Poll();
  for (auto& c : mControls) c->OnIdle();
  std::vector<IRECT> regions;
  regions.swap(mPendingRegions);
  for (auto& c : mControls) {
    if (!c->IsDirty()) continue;
    // Clean before drawing: a redraw asked for meanwhile is kept.
    c->SetClean();
    const IRECT r = c->DrawBounds().Intersect(IRECT(0, 0, mWidth, mHeight));
    if (!r.Empty()) regions.push_back(r);
  }
  IRECT damage;
  for (const IRECT& r : MergeOverlapping(std::move(regions))) {
    RedrawRegion(r);
    damage = damage.Union(r);
  }
  return damage;
}

void IGraphics::DrawAll() {
  mPendingRegions.clear();
  for (auto& c : mControls) c->SetClean();
  RedrawRegion(IRECT(0, 0, mWidth, mHeight));
}

void IGraphics::SetClip(const IRECT& region) {
  mClip = region;
  cairo_reset_clip(mCairo);
  cairo_rectangle(mCairo, region.L, region.T, region.W(), region.H());
  cairo_clip(mCairo);
}

void IGraphics::RedrawRegion(const IRECT& region) {
  // A context in an error state draws nothing ever again: start afresh
  // rather than leave the window frozen.
  if (cairo_status(mCairo) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(mCairo);
    mCairo = cairo_create(mSurface);
  }
  cairo_save(mCairo);
  SetClip(region);
  FillRect(IColor(255, 0, 0, 0), region);
  for (auto& c : mControls) {
    if (!c->IsHidden() && c->DrawBounds().Intersects(region)) c->Draw(*this);
  }
  if (mPopup && mPopup->Rect().Intersects(region)) mPopup->Draw(*this);
  cairo_restore(mCairo);
  mClip = IRECT(0, 0, mWidth, mHeight);
}

IColor IGraphics::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return IColor(0, 0, 0, 0);
  cairo_surface_flush(mSurface);
  const unsigned char* row = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
  const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
  const int a = int(p >> 24);
  auto un = [a](std::uint32_t c) { return a == 0 ? 0 : std::min(255, int((c * 255 + a / 2) / std::uint32_t(a))); };
  return IColor(a, un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF));
}

bool IGraphics::EncodePng(std::vector<unsigned char>& out) const {
  cairo_surface_flush(mSurface);
  return cairo_surface_write_to_png_stream(mSurface, AppendBytes, &out) == CAIRO_STATUS_SUCCESS;
}

void IGraphics::SendParameter(IControl& control) {
  const int p = control.ParamIdx();
  if (p < 0 || p >= mDelegate.NParams()) return;
  if (mGestureParam == p && mCaptured == &control) {
    mDelegate.PerformEdit(p, control.GetValue());
  } else {
    mDelegate.BeginEdit(p);
    mDelegate.PerformEdit(p, control.GetValue());
    mDelegate.EndEdit(p);
  }
  // What the parameter now holds (rounded for whole-number parameters) is
  // known to this control; only other controls of the parameter follow it.
  const int i = IndexOf(&control);
  if (i >= 0) mSeenValues[std::size_t(i)] = mDelegate.ParamNormalised(p);
}

void IGraphics::OpenURL(const std::string& page, const std::string& fallback) {
  if (mLinkOpener) mLinkOpener->Open(page, fallback);
}

void IGraphics::CreatePopupMenu(const IPopupMenu& menu, const IRECT& anchor, const IText& style,
                                std::function<void(int)> onDone) {
  if (mPopup) ClosePopup(-1);
  mPopup = std::make_unique<PopupMenuView>(menu, anchor, style, mWidth, mHeight, std::move(onDone));
  AddPendingRegion(mPopup->Rect());
}

IRECT IGraphics::PopupEntryRect(int i) const { return mPopup ? mPopup->EntryRect(i) : IRECT(); }

void IGraphics::ClosePopup(int chosen) {
  if (!mPopup) return;
  auto onDone = mPopup->TakeCallback();
  AddPendingRegion(mPopup->Rect());  // uncover what lies below
  mPopup.reset();
  if (onDone) onDone(chosen);
}

}  // namespace olvenna
