/*
 * Hosts the plug-in's editor in a real window and lets tests look at what it draws. WinViewHost
 * prepares a plug-in and creates the parent window; Open or Attach then puts the editor view into
 * it, and Close takes it out. Window messages and timers run only while something pumps them, so
 * PumpMessages has to be called for the editor to make progress. Capture copies the pixels of the
 * window found by Editor.
 */
#include "vst3_host/win/win_view_fixture.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <chrono>

#include <psapi.h>

namespace olvenna::test {

using namespace Steinberg;

tresult PLUGIN_API WinPlugFrame::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IPlugFrame>(this, iid, obj);
}

tresult PLUGIN_API WinPlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (!view || !newSize) return kInvalidArgument;
  // Calls back into the view before returning, so a plug-in that asks for a resize gets its onSize
  // inside that request.
  return view->onSize(newSize) == kResultTrue ? kResultOk : kResultFalse;
}

// Returns when `done` holds or the time is up, without saying which. `done` is checked after the
// queue has been emptied; without one, the full time is spent.
void PumpMessages(int ms, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    MSG msg;
    // The null window takes messages for every window of this thread, the editor's included.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done && done()) return;
    Sleep(2);
  }
}

HandleCounts CurrentHandleCounts() {
  // The commit charge: Wine reports no private bytes (0), but this.
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  return HandleCounts{GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                      GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), memory.PagefileUsage};
}

namespace {

// The host's window: a plain top-level window, big enough for scale 2.
HWND CreateHostWindow() {
  static const wchar_t* kClass = L"OlvennaTestHost";
  // The static runs the registration once per process; registering the same class name again would
  // fail.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExW(0, kClass, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 2 * kEditorW + 40, 2 * kEditorH + 40,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

WinViewHost::WinViewHost() {
  plugin = std::make_unique<HostedPlugin>();
  // Replaces the handler installed by HostedPlugin's constructor, so edits arrive at this
  // fixture's own.
  plugin->Controller()->setComponentHandler(&handler);
  EXPECT_EQ(plugin->Prepare(kRate, kBlock), kResultOk);
  parent = CreateHostWindow();
  EXPECT_NE(parent, nullptr);
  PumpMessages(20);
}

WinViewHost::~WinViewHost() {
  // The view goes before the plug-in that made it, and the parent window goes last because the
  // editor's window is its child.
  if (view) Close();
  plugin.reset();
  if (parent) DestroyWindow(parent);
  PumpMessages(10);
}

bool WinViewHost::Open(double scale) {
  if (!Attach(scale)) return false;
  PumpMessages(120);  // three frames
  return true;
}

bool WinViewHost::Attach(double scale) {
  view = plugin->Controller()->createView(Vst::ViewType::kEditor);
  if (!view) return false;
  // Frame and scale are given before attached(), so the view knows both when it creates its
  // window. A view without scale support is attached all the same.
  view->setFrame(&frame);
  if (scale != 1.0) {
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)) == kResultOk) {
      scaling->setContentScaleFactor(float(scale));
      scaling->release();
    }
  }
  return view->attached(parent, kPlatformTypeHWND) == kResultOk;
}

void WinViewHost::Close() {
  if (!view) return;
  view->removed();
  view->setFrame(nullptr);
  view->release();
  view = nullptr;
}

HWND WinViewHost::Editor() const {
  HWND child = GetWindow(parent, GW_CHILD);
  // Gives null unless the parent has exactly one child, so a leftover or second editor window is
  // noticed.
  return child && !GetWindow(child, GW_HWNDNEXT) ? child : nullptr;
}

std::vector<std::uint32_t> WinViewHost::Capture(int& width, int& height) const {
  width = height = 0;
  HWND editor = Editor();
  RECT r;
  if (!editor || !GetClientRect(editor, &r)) return {};
  width = r.right, height = r.bottom;
  HDC screen = GetDC(editor);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<std::uint32_t> out;
  if (dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // GDI may batch its drawing, so the copy must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    // Rows of 32 bit pixels need no padding, so the image is one run of width * height values.
    out.assign(p, p + std::size_t(width) * std::size_t(height));
    // The top byte carries no colour in this format; clearing it lets pixels be compared as plain
    // 0xRRGGBB.
    for (auto& v : out) v &= 0xFFFFFF;
    // A bitmap cannot be deleted while selected into a device context, so the old one goes back
    // first.
    SelectObject(memory, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(editor, screen);
  return out;
}

}  // namespace olvenna::test
