/*
 * Keeps the editor's picture in step with its controls and parameters. Changes arrive as dirty
 * flags or pending regions; a tick gathers both, joins those that overlap and repaints each from
 * black upwards, so drawing never depends on the previous frame. Areas are tracked in editor
 * pixels and turned into surface pixels just before painting. The popup menu is either painted
 * over the controls or handed to a window of its own, and its callback runs only after the menu is
 * gone.
 */
#include "graphics/igraphics.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/ipopup_window.h"
#include "graphics/popup_menu_view.h"

namespace olvenna {

namespace {

// Joins regions that overlap, so that no area is painted twice in a frame.
std::vector<IRECT> MergeOverlapping(std::vector<IRECT> regions) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < regions.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < regions.size(); ++j) {
        if (!regions[i].Intersects(regions[j])) continue;
        // The joined rectangle may now overlap one already passed over, so the search starts again
        // from the beginning. Each join removes a region, which bounds the loop.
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
      mPixelWidth(mWidth),
      mPixelHeight(mHeight),
      mLinkOpener(CreatePlatformLinkOpener()) {
  MakeSurface();
}

void IGraphics::MakeSurface() {
  // Rounded, not cut: 301 editor pixels at scale 1.5 make 452 surface pixels. The lower limit of 1
  // keeps the surface from being empty.
  mPixelWidth = std::max(1, int(std::lround(mWidth * mScale)));
  mPixelHeight = std::max(1, int(std::lround(mHeight * mScale)));
  mSurface = std::make_unique<DrawSurface>(mPixelWidth, mPixelHeight, mScale);
  mClip = IRECT(0, 0, mWidth, mHeight);
  mPixelClip = IRECT(0, 0, mPixelWidth, mPixelHeight);
}

void IGraphics::SetScale(double scale) {
  scale = std::clamp(std::isfinite(scale) ? scale : 1.0, kMinScale, kMaxScale);
  // An unchanged scale keeps the surface, so views from Pixels() stay valid.
  if (scale == mScale) return;
  mScale = scale;
  MakeSurface();
  for (auto& c : mControls) c->MarkDirty();
  // The new surface holds none of the old picture, and dirty controls alone would leave the gaps
  // between them unpainted.
  AddPendingRegion(IRECT(0, 0, mWidth, mHeight));
  if (mPopupWindow) mPopupWindow->Redraw();
}

IRECT IGraphics::ToPixels(const IRECT& area) const {
  if (mScale == 1.0) return area.Intersect(IRECT(0, 0, mPixelWidth, mPixelHeight));
  // Rounded outwards so that partly covered pixels count: at scale 1.5, editor columns 1 to 3
  // become surface columns 1 to 5 (1.5 down, 4.5 up).
  const IRECT r(int(std::floor(area.L * mScale)), int(std::floor(area.T * mScale)), int(std::ceil(area.R * mScale)),
                int(std::ceil(area.B * mScale)));
  return r.Intersect(IRECT(0, 0, mPixelWidth, mPixelHeight));
}

IGraphics::~IGraphics() {
  // The window was opened on a reference to the menu view, so it goes before the view does.
  mPopupWindow.reset();
  mPopup.reset();
  mControls.clear();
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
  // This list runs parallel to mControls, index for index; both must grow together. A control
  // without a valid parameter stores −1, which PollParameters never reads while that index stays
  // out of range.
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
    // Compared with the value last seen, not with the control's own: a control left between two
    // steps of a rounded parameter is not pulled onto the step by the next tick.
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
  // Taken after OnIdle, so regions queued there are painted in this frame, while those queued
  // during drawing wait in the emptied list for the next one.
  regions.swap(mPendingRegions);
  for (auto& c : mControls) {
    if (!c->IsDirty()) continue;
    // Clean before drawing: a redraw asked for meanwhile is kept.
    c->SetClean();
    // Hidden controls are not skipped here: their area must be repainted once to show what lies
    // below.
    const IRECT r = c->DrawBounds().Intersect(IRECT(0, 0, mWidth, mHeight));
    if (!r.Empty()) regions.push_back(r);
  }
  IRECT damage;
  for (const IRECT& r : MergeOverlapping(std::move(regions))) {
    RedrawRegion(r);
    // One rectangle around all repainted regions, so it can also span unchanged pixels between
    // them.
    damage = damage.Union(r);
  }
  return damage;
}

void IGraphics::DrawAll() {
  mPendingRegions.clear();
  // Cleared before painting, as in Tick, so that a MarkDirty arriving meanwhile survives to the
  // next frame.
  for (auto& c : mControls) c->SetClean();
  RedrawRegion(IRECT(0, 0, mWidth, mHeight));
}

void IGraphics::RedrawRegion(const IRECT& requested) {
  // The surface pixels the region touches, and every editor pixel that
  // touches them: whatever can reach those pixels is drawn again.
  const IRECT pixels = ToPixels(requested);
  if (pixels.Empty()) return;
  // Back to editor pixels, again outwards: at scale 1.5, a request for columns 1 to 3 touches
  // surface columns 1 to 5, which editor columns 0 to 4 can reach.
  const IRECT region(int(std::floor(pixels.L / mScale)), int(std::floor(pixels.T / mScale)),
                     int(std::ceil(pixels.R / mScale)), int(std::ceil(pixels.B / mScale)));
  // The clip is whole surface pixels: a pixel the region only touches is
  // repainted entirely, never blended with what it showed before.
  mClip = region;
  mPixelClip = pixels;
  mSurface->BeginRedraw(pixels);
  // An opaque base: translucent drawing would otherwise build up over the last frame's pixels.
  FillRect(IColor(255, 0, 0, 0), region);
  for (auto& c : mControls) {
    if (!c->IsHidden() && c->DrawBounds().Intersects(region)) c->Draw(*this);
  }
  // Last, so that the menu covers the controls; a menu in its own window is not painted here.
  if (mPopup && !mPopupWindow && mPopup->Rect().Intersects(region)) mPopup->Draw(*this);
  mSurface->EndRedraw();
  mClip = IRECT(0, 0, mWidth, mHeight);
  mPixelClip = IRECT(0, 0, mPixelWidth, mPixelHeight);
}

IColor IGraphics::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return IColor(0, 0, 0, 0);
  // The half pixel picks the centre: at scale 3, editor pixel 1 covers surface pixels 3 to 5 and
  // reads 4.
  return GetSurfacePixel(int(std::floor((x + 0.5) * mScale)), int(std::floor((y + 0.5) * mScale)));
}

IColor IGraphics::GetSurfacePixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= mPixelWidth || y >= mPixelHeight) return IColor(0, 0, 0, 0);
  return UnpremultiplyPixel(Pixels().Row(y)[x]);
}

bool IGraphics::EncodePng(std::vector<unsigned char>& out) const { return olvenna::EncodePng(Pixels(), out); }

void IGraphics::SendParameter(IControl& control) {
  const int p = control.ParamIdx();
  if (p < 0 || p >= mDelegate.NParams()) return;
  // The open gesture already has its begin and will get its end, so only the value is sent. Any
  // other control needs the complete sequence for itself.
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
  // The earlier menu is dismissed first, so its callback runs with −1 before the new menu exists.
  if (mPopup) ClosePopup(-1);
  if (mPopupWindows) {
    // Laid out from (0, 0), with no edge to keep inside: the window keeps
    // itself on the screen.
    mPopup = std::make_unique<PopupMenuView>(menu, IRECT(0, 0, anchor.W(), 0), style, INT_MAX / 4, INT_MAX / 4,
                                             std::move(onDone));
    mPopupWindow = mPopupWindows->OpenPopupWindow(*this, *mPopup, anchor);
    if (mPopupWindow) return;
    // The callback was moved into the view that is about to be replaced, so it is taken back for
    // the second one.
    onDone = mPopup->TakeCallback();  // no window after all: drawn over the controls
  }
  mPopup = std::make_unique<PopupMenuView>(menu, anchor, style, mWidth, mHeight, std::move(onDone));
  AddPendingRegion(mPopup->Rect());
}

IRECT IGraphics::PopupRect() const { return mPopup && !mPopupWindow ? mPopup->Rect() : IRECT(); }

IRECT IGraphics::PopupEntryRect(int i) const { return mPopup && !mPopupWindow ? mPopup->EntryRect(i) : IRECT(); }

void IGraphics::SetPopupWindowFactory(IPopupWindowFactory* factory) {
  if (factory == mPopupWindows) return;
  // The open menu may sit in a window made by the old factory, so it closes before the factory
  // changes.
  if (mPopup) ClosePopup(-1);
  mPopupWindows = factory;
}

void IGraphics::PopupChanged() {
  if (!mPopup) return;
  if (mPopupWindow)
    mPopupWindow->Redraw();
  else
    AddPendingRegion(mPopup->Rect());
}

void IGraphics::OnPopupPointer(int x, int y) {
  if (mPopup && mPopup->SetHighlight(mPopup->EntryAt(x, y))) PopupChanged();
}

void IGraphics::OnPopupPress(int x, int y) {
  if (mPopup) ClosePopup(mPopup->EntryAt(x, y));
}

void IGraphics::OnPopupChoice(int index) {
  // An index outside the menu's entries counts as a dismissal.
  if (mPopup) ClosePopup(index >= 0 && index < mPopup->Menu().NItems() ? index : -1);
}

void IGraphics::ClosePopup(int chosen) {
  if (!mPopup) return;
  // Taken out first, because resetting the view below would destroy it. The menu's rectangle is
  // likewise read before the reset.
  auto onDone = mPopup->TakeCallback();
  if (mPopupWindow)
    mPopupWindow.reset();  // off the screen before anything else happens
  else
    AddPendingRegion(mPopup->Rect());  // uncover what lies below
  mPopup.reset();
  // Runs last, with no menu open, so the callback may itself open another. A popup window that
  // reported the choice has already been destroyed by now and must not use its own members
  // afterwards.
  if (onDone) onDone(chosen);
}

}  // namespace olvenna
