#include "graphics/win32/win32_window.h"

#include <windowsx.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "graphics/igraphics.h"
#include "graphics/popup_menu_view.h"
#include "graphics/win/win_module.h"

namespace olvenna {

namespace {

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kOpenMenuMessage = WM_APP + 1;

// One window class per module, named after the module so that two copies
// of the plug-in (or of another build of it) in one host never share one.
struct WindowClass {
  std::mutex mutex;
  bool registered = false;
  wchar_t name[64] = {};
};

WindowClass& TheClass() {
  static WindowClass windowClass;
  return windowClass;
}

const wchar_t* RegisterWindowClass(WNDPROC procedure) {
  WindowClass& c = TheClass();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.registered) return c.name;
  std::swprintf(c.name, 64, L"OlvennaEditor%p", static_cast<void*>(ThisModule()));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;  // double-clicks as messages of their own
  wc.lpfnWndProc = procedure;
  wc.hInstance = ThisModule();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = c.name;
  c.registered = RegisterClassExW(&wc) != 0;
  return c.registered ? c.name : nullptr;
}

IMouseMod ModifiersOf(WPARAM wParam) {
  IMouseMod mod;
  mod.L = wParam & MK_LBUTTON;
  mod.R = wParam & MK_RBUTTON;
  mod.S = wParam & MK_SHIFT;
  mod.C = wParam & MK_CONTROL;
  mod.A = GetKeyState(VK_MENU) < 0;
  return mod;
}

}  // namespace

// The system's menu for an open popup menu. It lives while the graphics
// object keeps the menu open; if that ends first (the editor closing while
// the menu is up), the system's menu is ended too.
class Win32PopupMenu final : public IPopupWindow {
 public:
  Win32PopupMenu(Win32Window& window, const PopupMenuView& menu) : mWindow(window), mMenu(menu) {}
  ~Win32PopupMenu() override {
    if (mTracking) EndMenu();
    mWindow.mPopup = nullptr;
  }
  void Redraw() override {}  // the system draws its menu

  Win32Window& mWindow;
  const PopupMenuView& mMenu;
  bool mTracking = false;
};

std::unique_ptr<Win32Window> Win32Window::Create(IGraphics& graphics, HWND parent, double scale) {
  if (!parent || !IsWindow(parent)) return nullptr;
  const wchar_t* className = RegisterWindowClass(&Win32Window::WindowProc);
  if (!className) return nullptr;
  std::unique_ptr<Win32Window> window(new Win32Window(graphics, scale));
  // The window's pointer reaches WindowProc with WM_NCCREATE.
  CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, graphics.PixelWidth(),
                  graphics.PixelHeight(), parent, nullptr, ThisModule(), window.get());
  if (!window->mWindow) return nullptr;
  SetTimer(window->mWindow, kFrameTimer, UINT(1000 / graphics.FPS()), nullptr);
  graphics.SetPopupWindowFactory(window.get());
  return window;
}

Win32Window::Win32Window(IGraphics& graphics, double scale) : mGraphics(graphics), mPolicy(graphics, scale) {}

Win32Window::~Win32Window() {
  *mAlive = false;
  // An open menu goes first, dismissed.
  mGraphics.SetPopupWindowFactory(nullptr);
  if (!mWindow) return;
  KillTimer(mWindow, kFrameTimer);
  SetWindowLongPtrW(mWindow, GWLP_USERDATA, 0);
  // The host may have destroyed its window, and ours with it, already.
  if (IsWindow(mWindow)) DestroyWindow(mWindow);
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->mWindow = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;  // the picture covers everything: no flash of background
    case WM_TIMER:
      if (wParam == kFrameTimer) OnTimer();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: OnButton(message, wParam, lParam); return 0;
    case WM_MOUSEMOVE: OnMove(wParam, lParam); return 0;
    case WM_MOUSEWHEEL: OnWheel(wParam, lParam); return 0;
    case WM_MOUSELEAVE:
      mTrackingLeave = false;
      if (GetCapture() != mWindow) {
        mGraphics.OnMouseOut();
        Show(mGraphics.Tick());
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away in a drag (another window grabbed the mouse): the
      // gesture ends where the pointer was last seen.
      if (reinterpret_cast<HWND>(lParam) != mWindow && mDragging) {
        mDragging = false;
        mGraphics.OnMouseUp(mLastX, mLastY, IMouseMod(true));
        Show(mGraphics.Tick());
      }
      return 0;
    case kOpenMenuMessage: TrackMenu(); return 0;
    default: return DefWindowProcW(mWindow, message, wParam, lParam);
  }
}

void Win32Window::OnButton(UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = mPolicy.ToEditor(GET_X_LPARAM(lParam)), y = mPolicy.ToEditor(GET_Y_LPARAM(lParam));
  mLastX = x, mLastY = y;
  IMouseMod mod = ModifiersOf(wParam);
  const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK;
  // The button being pressed or released counts, as on other platforms.
  (left ? mod.L : mod.R) = true;
  if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) {
    if (left) {
      mDragging = false;
      if (GetCapture() == mWindow) ReleaseCapture();
    }
    mGraphics.OnMouseUp(x, y, mod);
  } else {
    if (left) {
      mDragging = true;
      SetCapture(mWindow);  // the drag goes on outside the window
    }
    // A press that opened a menu has ended with it: the menu takes the pointer.
    if (mPolicy.Press(x, y, mod, message == WM_LBUTTONDBLCLK)) {
      mDragging = false;
      if (GetCapture() == mWindow) ReleaseCapture();
    }
  }
  Show(mGraphics.Tick());
}

void Win32Window::OnMove(WPARAM wParam, LPARAM lParam) {
  if (!mTrackingLeave) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, mWindow, 0};
    mTrackingLeave = TrackMouseEvent(&track) != 0;
  }
  const int x = mPolicy.ToEditor(GET_X_LPARAM(lParam)), y = mPolicy.ToEditor(GET_Y_LPARAM(lParam));
  if (x == mLastX && y == mLastY) return;
  mLastX = x, mLastY = y;
  const IMouseMod mod = ModifiersOf(wParam);
  if (mod.L || mod.R)
    mGraphics.OnMouseDrag(x, y, mod);
  else
    mGraphics.OnMouseMove(x, y, mod);
  Show(mGraphics.Tick());
}

// Wheel messages carry screen coordinates and the system's units, 120 a notch.
void Win32Window::OnWheel(WPARAM wParam, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(mWindow, &p);
  mGraphics.OnMouseWheel(mPolicy.ToEditor(p.x), mPolicy.ToEditor(p.y), ModifiersOf(GET_KEYSTATE_WPARAM(wParam)),
                         GET_WHEEL_DELTA_WPARAM(wParam));
  Show(mGraphics.Tick());
}

void Win32Window::OnTimer() { Show(mPolicy.Frame()); }

void Win32Window::DrawAll() {
  mGraphics.DrawAll();
  Show(IRECT(0, 0, mGraphics.Width(), mGraphics.Height()));
}

double Win32Window::Scale() const { return mGraphics.Scale(); }
int Win32Window::PixelWidth() const { return mGraphics.PixelWidth(); }
int Win32Window::PixelHeight() const { return mGraphics.PixelHeight(); }

void Win32Window::SetScale(double scale) {
  if (!mPolicy.SetScale(scale)) return;
  SetWindowPos(mWindow, nullptr, 0, 0, PixelWidth(), PixelHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  DrawAll();
}

namespace {

// Copies surface pixels to a device context: a top-down DIB over exactly
// the rows wanted, so no row arithmetic depends on the DIB's orientation.
void CopyPixels(HDC dc, const PixelView& pixels, const IRECT& area) {
  const IRECT r = area.Intersect(IRECT(0, 0, pixels.width, pixels.height));
  if (r.Empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = pixels.stride / 4;
  info.bmiHeader.biHeight = -r.H();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, r.L, r.T, DWORD(r.W()), DWORD(r.H()), r.L, 0, 0, UINT(r.H()),
                    pixels.data + std::ptrdiff_t(r.T) * pixels.stride, &info, DIB_RGB_COLORS);
}

}  // namespace

void Win32Window::Show(const IRECT& area) {
  if (area.Empty() || !mWindow) return;
  HDC dc = GetDC(mWindow);
  if (!dc) return;
  CopyPixels(dc, mGraphics.Pixels(), mGraphics.ToPixels(area));
  ReleaseDC(mWindow, dc);
}

void Win32Window::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(mWindow, &ps);
  if (dc) {
    const RECT& r = ps.rcPaint;
    CopyPixels(dc, mGraphics.Pixels(), IRECT(r.left, r.top, r.right, r.bottom));
  }
  EndPaint(mWindow, &ps);
}

// ---- popup menus ----------------------------------------------------------------------

std::unique_ptr<IPopupWindow> Win32Window::OpenPopupWindow(IGraphics&, const PopupMenuView& menu,
                                                           const IRECT& anchor) {
  if (mPopup || !mWindow) return nullptr;
  auto popup = std::make_unique<Win32PopupMenu>(*this, menu);
  mPopup = popup.get();
  mMenuAnchor = anchor;
  // Shown once the press that asked for it has been handled.
  PostMessageW(mWindow, kOpenMenuMessage, 0, 0);
  return popup;
}

void Win32Window::TrackMenu() {
  if (!mPopup) return;  // closed meanwhile
  const IPopupMenu& items = mPopup->mMenu.Menu();
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < items.NItems(); ++i)
    AppendMenuW(menu, MF_STRING, UINT_PTR(i + 1), WideText(items.Item(i)).c_str());
  const double s = mGraphics.Scale();
  POINT p{LONG(std::lround(mMenuAnchor.L * s)), LONG(std::lround(mMenuAnchor.B * s))};
  ClientToScreen(mWindow, &p);
  // The system's modal loop runs until a choice or a dismissal; the editor
  // may close meanwhile, so nothing of this object is touched afterwards
  // unless it is still there.
  const std::shared_ptr<bool> alive = mAlive;
  mPopup->mTracking = true;
  const int chosen = int(TrackPopupMenu(menu,
                                        TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                                        p.x, p.y, 0, mWindow, nullptr));
  DestroyMenu(menu);
  if (!*alive || !mPopup) return;
  mPopup->mTracking = false;
  mGraphics.OnPopupChoice(chosen - 1);
  Show(mGraphics.Tick());
}

void ShutDownWindowSystem() {
  WindowClass& c = TheClass();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.registered) UnregisterClassW(c.name, ThisModule());
  c.registered = false;
}

bool IsPlatformWindowType(std::string_view type) { return type == "HWND"; }

std::unique_ptr<IWindow> CreatePlatformWindow(IGraphics& graphics, void* parent, double scale) {
  return Win32Window::Create(graphics, static_cast<HWND>(parent), scale);
}

}  // namespace olvenna
