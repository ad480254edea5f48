#pragma once
// The editor's drawing surface and control list, without any window: a
// fixed-size image (drawn by the platform's back end, DrawSurface) that a
// window back end shows, plus the
// routing of mouse and key events to the controls, dirty tracking and the
// frame tick. Everything can be driven offscreen by tests and tools.
//
// Coordinates: controls, events and every drawing call use editor pixels
// (Width() × Height()). The surface itself holds Scale() surface pixels per
// editor pixel, so that a window at a content scale shows the controls
// drawn at that scale (text, circles and lines redrawn, artwork filtered)
// rather than an enlarged picture. At scale 1 the two are the same.
//
// Drawing model: controls draw first to last over what lies below them. A
// redraw of a region repaints, clipped to that region, every control whose
// DrawBounds meet it, in list order. The drawing calls below are meant for
// IControl::Draw and honour that clip.
//
// A window back end (X11, Win32) needs only this: SetScale to the window's
// content scale, DrawAll when the window is exposed, Tick every 1/FPS()
// seconds, copying ToPixels(the rectangle Tick returns) from Pixels() to
// the screen, and the pointer and key events below (in editor pixels).
// Optionally it shows popup menus in windows of its own
// (SetPopupWindowFactory). Web links go through the platform's ILinkOpener.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the window's thread), except where one says otherwise. Parameter values are only read through
// the delegate (atomic reads), so the audio thread never meets a control.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/draw_surface.h"
#include "graphics/ibitmap.h"
#include "graphics/icontrol.h"
#include "graphics/igraphics_types.h"
#include "graphics/iparam_delegate.h"
#include "graphics/ipopup_menu.h"
#include "graphics/link_opener.h"
#include "graphics/pixel_view.h"

namespace olvenna {

class PopupMenuView;
class IPopupWindow;
class IPopupWindowFactory;

// Keys a control or the popup menu may handle.
enum IKey : int { kKeyOther = 0, kKeyEscape, kKeyReturn, kKeyUp, kKeyDown };

class IGraphics {
 public:
  static constexpr int kDefaultFps = 25;
  // The content scales a host may ask for: surface (and window) pixels per
  // editor pixel.
  static constexpr double kMinScale = 1.0;
  static constexpr double kMaxScale = 3.0;

  // `delegate` (not owned) must outlive this object. fps ≤ 0 means 25.
  IGraphics(IParamDelegate& delegate, int width, int height, int fps = 0);
  ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // Editor pixels.
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFps; }
  IParamDelegate& Delegate() const { return mDelegate; }

  // ---- control list ------------------------------------------------------------
  // Appends a control, which the list owns from then on. A control with a
  // parameter takes the parameter's default (for double-clicks) and current
  // value at once. Returns the control.
  IControl* AttachControl(std::unique_ptr<IControl> control);
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int i) const { return mControls.at(static_cast<std::size_t>(i)).get(); }
  // Mouse-over and mouse-out events are only sent while this is on.
  void HandleMouseOver(bool on) { mHandleMouseOver = on; }

  // ---- frames ------------------------------------------------------------------
  // One frame: picks up parameter values changed elsewhere (marking their
  // controls dirty), lets the link opener finish its work, then redraws what
  // is dirty. Returns the area that changed (empty when nothing did).
  IRECT Tick();
  // Redraws the whole surface now and marks every control clean.
  void DrawAll();

  // ---- the surface --------------------------------------------------------------
  // Surface pixels per editor pixel, limited to kMinScale .. kMaxScale (not
  // finite: 1). A new scale makes a new surface (Pixels() changes) and
  // marks everything dirty; call DrawAll (or Tick) before showing it.
  void SetScale(double scale);
  double Scale() const { return mScale; }
  // The surface's size: the editor's size times the scale, rounded.
  int PixelWidth() const { return mPixelWidth; }
  int PixelHeight() const { return mPixelHeight; }
  // The surface pixels an editor-pixel area touches (cut to the surface);
  // what a window copies to show that area.
  IRECT ToPixels(const IRECT& area) const;
  // The surface's pixels, PixelWidth() × PixelHeight(), all drawing done.
  // Valid until the scale changes or this object goes.
  PixelView Pixels() const { return mSurface->Pixels(); }
  // The colour at the centre of editor pixel (x, y), straight (not
  // premultiplied); zero outside.
  IColor GetPixel(int x, int y) const;
  // The colour of surface pixel (px, py); zero outside.
  IColor GetSurfacePixel(int px, int py) const;
  // The surface as PNG bytes (appended to `out`); false on failure.
  bool EncodePng(std::vector<unsigned char>& out) const;

  // ---- drawing, for IControl::Draw ----------------------------------------------
  // Frame `frame` (1-based, limited to the bitmap's frames) with its
  // top-left corner at the rectangle's, cut to the rectangle.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& rect, int frame = 1);
  // A filled, anti-aliased circle blended by the colour's A.
  void FillCircle(float cx, float cy, float radius, const IColor& color);
  void FillRect(const IColor& color, const IRECT& rect);
  enum class LineMode {
    kAdd,   // each channel plus colour · A/255, saturating
    kCopy,  // the colour replaces the pixel
  };
  // A one-pixel line, not anti-aliased, including both end points. At a
  // scale above 1 the line stays one editor pixel wide: round(scale)
  // surface pixels across, traced at the surface's resolution.
  void DrawLine(const IColor& color, int x1, int y1, int x2, int y2, LineMode mode);
  // The text in the style's size and colour, starting at the rectangle's top,
  // aligned horizontally in it as the style says, not clipped to it.
  void DrawIText(const IText& style, std::string_view text, const IRECT& rect);
  // [main-thread, allocates, locks] Width in pixels of a text in a style.
  static double MeasureText(const IText& style, std::string_view text);
  // Adds a prepared picture onto the surface, each channel (A too) plus the
  // layer's, saturating: `layer`'s pixel (0, 0) lands on surface pixel
  // (pixelX, pixelY). For pictures made at the surface's resolution.
  void AddPixelLayer(const PixelView& layer, int pixelX, int pixelY);

  // ---- events from the window (or from tests) --------------------------------------
  void OnMouseDown(int x, int y, const IMouseMod& mod);
  void OnMouseUp(int x, int y, const IMouseMod& mod);
  // Movement with a button held.
  void OnMouseDrag(int x, int y, const IMouseMod& mod);
  // Movement without a button.
  void OnMouseMove(int x, int y, const IMouseMod& mod);
  void OnMouseDblClick(int x, int y, const IMouseMod& mod);
  // `delta` in the system's units, 120 to a notch.
  void OnMouseWheel(int x, int y, const IMouseMod& mod, int delta);
  // The mouse left the window.
  void OnMouseOut();
  // Returns whether the key was handled.
  bool OnKeyDown(int x, int y, int key);

  // ---- popup menus ---------------------------------------------------------------
  // Shows `menu` with its top-left corner at the anchor's bottom-left and
  // returns at once. `onDone` runs later with the chosen entry's index, or −1
  // when the menu is dismissed (a click outside it, Escape). While a menu is
  // open it takes every mouse and key event. Entries are drawn in `style`,
  // over the controls or, with a popup window factory, in a window of the
  // menu's own (the menu closes before `onDone` runs).
  void CreatePopupMenu(const IPopupMenu& menu, const IRECT& anchor, const IText& style,
                       std::function<void(int)> onDone);
  bool IsPopupOpen() const { return mPopup != nullptr; }
  // The open menu is shown in a window of its own (which holds the pointer
  // while it is open), not over the controls.
  bool IsPopupInWindow() const { return mPopupWindow != nullptr; }
  // Where the open menu and its entry i are drawn over the controls (empty
  // without a menu, or while the menu is shown in a window of its own; the
  // window's own coordinates are then those of its menu).
  IRECT PopupRect() const;
  IRECT PopupEntryRect(int i) const;
  // Menus open in windows of their own made by `factory` (the platform
  // window; null: drawn over the controls, as offscreen). The factory must
  // stay until it is replaced or this object goes; an open menu is closed
  // (dismissed) first.
  void SetPopupWindowFactory(IPopupWindowFactory* factory);
  // ---- input of a menu in its own window, in the menu's coordinates, or
  // the outcome of a menu the platform showed itself ----
  // The pointer moved over the menu (or off it): the highlight follows.
  void OnPopupPointer(int x, int y);
  // A press: on an entry chooses it, anywhere else dismisses the menu.
  void OnPopupPress(int x, int y);
  // A native menu's outcome: entry `index` chosen, or −1 (dismissed).
  void OnPopupChoice(int index);

  // ---- web links ---------------------------------------------------------------------
  void OpenURL(const std::string& page, const std::string& fallback);
  void SetLinkOpener(std::unique_ptr<ILinkOpener> opener) { mLinkOpener = std::move(opener); }

  // ---- for IControl ----------------------------------------------------------------
  // Sends the control's value to its parameter: inside a mouse gesture on
  // this control as one more perform-edit, otherwise as a whole
  // begin/perform/end edit.
  void SendParameter(IControl& control);

 private:
  IControl* ControlAt(int x, int y) const;
  void PollParameters();
  void RedrawRegion(const IRECT& region);
  void MakeSurface();
  // The menu's picture changed: repaint its area (or its own window).
  void PopupChanged();
  void BeginGesture(IControl& control);
  // The control a press (single or double) at (x, y) goes to, its gesture
  // begun; null when nothing is there or the host's menu took the press.
  IControl* PressTarget(int x, int y, const IMouseMod& mod);
  void EndGesture();
  void UpdateMouseOver(int x, int y, const IMouseMod& mod);
  void ClosePopup(int chosen);
  void AddPendingRegion(const IRECT& region);
  int IndexOf(const IControl* control) const;

  IParamDelegate& mDelegate;
  int mWidth, mHeight, mFps;
  double mScale = 1.0;
  int mPixelWidth, mPixelHeight;
  std::unique_ptr<DrawSurface> mSurface;
  IRECT mClip;       // editor pixels being redrawn
  IRECT mPixelClip;  // the same area in surface pixels

  std::vector<std::unique_ptr<IControl>> mControls;
  // The parameter value each control last saw, so that only changes made
  // elsewhere move a control (a control's own value may lie between steps).
  std::vector<double> mSeenValues;
  bool mHandleMouseOver = false;

  IControl* mCaptured = nullptr;   // holds the mouse between down and up
  int mGestureParam = -1;          // the parameter of the open edit gesture
  IControl* mMouseOver = nullptr;  // under the mouse (mouse-over handling)
  int mLastX = 0, mLastY = 0;

  std::vector<IRECT> mPendingRegions;  // to redraw at the next frame
  std::unique_ptr<PopupMenuView> mPopup;
  IPopupWindowFactory* mPopupWindows = nullptr;
  std::unique_ptr<IPopupWindow> mPopupWindow;  // the open menu's own window
  std::unique_ptr<ILinkOpener> mLinkOpener;
};

}  // namespace olvenna
