// Life cycle and drawing of the X11 editor window.

#include "graphics/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "graphics/igraphics.h"
#include "graphics/x11/x11_image.h"
#include "graphics/x11/x11_popup_window.h"

namespace olvenna {

namespace {

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask | StructureNotifyMask;
constexpr long kXEmbedMapped = 1;  // _XEMBED_INFO flag: the embedder maps the client

// The connection whose errors are being absorbed while the window is torn
// down; errors of other connections go to whoever handled them before.
Display* gTearingDown = nullptr;
XErrorHandler gPreviousHandler = nullptr;

int AbsorbTeardownError(Display* display, XErrorEvent* error) {
  if (display == gTearingDown) return 0;
  return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

bool Has32BitPixels(Display* display) {
  int n = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &n);
  bool ok = false;
  for (int i = 0; i < n; ++i) ok |= formats[i].depth == 24 && formats[i].bits_per_pixel == 32;
  if (formats) XFree(formats);
  return ok;
}

}  // namespace

XImage* WrapSurfacePixels(Display* display, void* visual, const PixelView& pixels) {
  XImage* image = XCreateImage(display, static_cast<Visual*>(visual), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data), unsigned(pixels.width), unsigned(pixels.height),
                               32, pixels.stride);
  if (image) image->byte_order = LSBFirst;  // native words; x86-64 is little-endian
  return image;
}

void UnwrapSurfacePixels(XImage* image) {
  if (!image) return;
  image->data = nullptr;  // not ours to free
  XDestroyImage(image);
}

bool IsPlatformWindowType(std::string_view type) { return type == "X11EmbedWindowID"; }

std::unique_ptr<IWindow> CreatePlatformWindow(IGraphics& graphics, void* parent, double scale) {
  return X11Window::Create(graphics, reinterpret_cast<unsigned long>(parent), scale);
}

IX11EventSource* X11EventSourceOf(IWindow& window) { return dynamic_cast<X11Window*>(&window); }

// Each window's connection closes with it: nothing is kept for the module.
void ShutDownWindowSystem() {}

std::unique_ptr<X11Window> X11Window::Create(IGraphics& graphics, unsigned long parent, double scale) {
  if (parent == 0) return nullptr;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  std::unique_ptr<X11Window> window(new X11Window(graphics, display, scale));
  if (!window->Open(parent)) return nullptr;
  return window;
}

X11Window::X11Window(IGraphics& graphics, Display* display, double scale)
    : mGraphics(graphics), mPolicy(graphics, scale), mDisplay(display) {}

bool X11Window::Open(unsigned long parent) {
  XVisualInfo info{};
  if (!Has32BitPixels(mDisplay) || !XMatchVisualInfo(mDisplay, DefaultScreen(mDisplay), 24, TrueColor, &info) ||
      info.red_mask != 0xFF0000 || info.green_mask != 0xFF00 || info.blue_mask != 0xFF) {
    return false;
  }
  mVisual = info.visual;
  mColormap = XCreateColormap(mDisplay, DefaultRootWindow(mDisplay), info.visual, AllocNone);
  XSetWindowAttributes attrs{};
  attrs.colormap = mColormap;
  attrs.border_pixel = 0;
  attrs.background_pixmap = None;  // no flash of background before the first picture
  attrs.event_mask = kEventMask;
  mWindow = XCreateWindow(mDisplay, parent, 0, 0, unsigned(PixelWidth()), unsigned(PixelHeight()), 0, 24, InputOutput,
                          info.visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attrs);
  const Atom xembedInfo = XInternAtom(mDisplay, "_XEMBED_INFO", False);
  const long xembed[2] = {0, kXEmbedMapped};  // protocol version 0
  XChangeProperty(mDisplay, mWindow, xembedInfo, xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(xembed), 2);
  mGc = XCreateGC(mDisplay, mWindow, 0, nullptr);
  if (!MakeImage()) return false;
  mGraphics.SetPopupWindowFactory(this);
  XMapWindow(mDisplay, mWindow);
  // The window exists on the server when the host gets control back, and a
  // bad parent shows up here rather than later.
  XSync(mDisplay, False);
  return !mGone;
}

X11Window::~X11Window() {
  // An open menu goes first (its window, its grabs), dismissed.
  mGraphics.SetPopupWindowFactory(nullptr);
  DestroyWindowSafely();
  UnwrapSurfacePixels(mImage);
  XCloseDisplay(mDisplay);
}

// The host may have destroyed its window (and ours with it) before closing
// the editor: destroying ours again would be a BadWindow error, which the
// default handler turns into the end of the host's process.
void X11Window::DestroyWindowSafely() {
  XSync(mDisplay, False);
  ProcessEvents();  // sees a DestroyNotify of ours, if any
  gPreviousHandler = XSetErrorHandler(AbsorbTeardownError);
  gTearingDown = mDisplay;
  if (!mGone && mWindow) XDestroyWindow(mDisplay, mWindow);
  if (mGc) XFreeGC(mDisplay, mGc);
  if (mColormap) XFreeColormap(mDisplay, mColormap);
  XSync(mDisplay, True);  // errors arrive while absorbed; events are dropped
  gTearingDown = nullptr;
  XSetErrorHandler(gPreviousHandler);
  mWindow = 0, mGc = nullptr, mColormap = 0;
}

int X11Window::PixelWidth() const { return mGraphics.PixelWidth(); }
int X11Window::PixelHeight() const { return mGraphics.PixelHeight(); }

// The surface is made again at each scale: the image follows it.
bool X11Window::MakeImage() {
  UnwrapSurfacePixels(mImage);
  mImage = WrapSurfacePixels(mDisplay, mVisual, mGraphics.Pixels());
  return mImage != nullptr;
}

int X11Window::EventFd() const { return ConnectionNumber(mDisplay); }

double X11Window::Scale() const { return mGraphics.Scale(); }

void X11Window::SetScale(double scale) {
  if (!mPolicy.SetScale(scale)) return;
  MakeImage();
  if (!mGone) XResizeWindow(mDisplay, mWindow, unsigned(PixelWidth()), unsigned(PixelHeight()));
  DrawAll();
}

void X11Window::DrawAll() {
  mGraphics.DrawAll();
  Show(IRECT(0, 0, mGraphics.Width(), mGraphics.Height()));
  XFlush(mDisplay);
}

void X11Window::OnTimer() {
  // Xlib may already hold events it read while drawing; the descriptor
  // would not wake the host's loop for them.
  ProcessEvents();
  const IRECT area = mPolicy.Frame();
  UpdateKeyInterest();
  if (area.Empty()) return;
  Show(area);
  XFlush(mDisplay);
}

void X11Window::UpdateKeyInterest() {
  const bool want = mGraphics.IsPopupOpen();
  if (want == mTakingKeys || mGone) return;
  mTakingKeys = want;
  XSelectInput(mDisplay, mWindow, want ? kEventMask | KeyPressMask : kEventMask);
  XFlush(mDisplay);
}

void X11Window::Show(const IRECT& area) {
  const IRECT pixels = mGraphics.ToPixels(area);
  if (mGone || pixels.Empty() || !mImage) return;
  mGraphics.Pixels();  // drawing finished
  XPutImage(mDisplay, mWindow, mGc, mImage, pixels.L, pixels.T, pixels.L, pixels.T, unsigned(pixels.W()),
            unsigned(pixels.H()));
}

// ---- popup menus --------------------------------------------------------------------

std::unique_ptr<IPopupWindow> X11Window::OpenPopupWindow(IGraphics& owner, const PopupMenuView& menu,
                                                         const IRECT& anchor) {
  if (mGone || mPopup) return nullptr;
  auto popup = X11PopupWindow::Open(*this, owner, menu, anchor);
  if (popup) mPopup = popup.get();
  return popup;
}

void X11Window::PopupClosed(X11PopupWindow* popup) {
  if (mPopup == popup) mPopup = nullptr;
}

}  // namespace olvenna
