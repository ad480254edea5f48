// olvenna_view_bench_win [--out FILE]: the editor's Windows window under
// Wine (make bench runs it in Xvfb): how long a host waits from asking for
// the view to the whole editor on screen, what a frame tick costs with
// nothing to draw, and a full redraw (the first tick of an open window
// repaints everything). The module is loaded as hosts load it; the window
// is ticked by sending it its timer message, as the system does.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "vst3/host_editor_objects.h"
#include "vst3/hosted_plugin.h"

namespace {

using namespace olvenna::test;
using namespace Steinberg;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

class Frame final : public IPlugFrame {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override { return QueryOwn<IPlugFrame>(this, iid, obj); }
  uint32 PLUGIN_API addRef() override { return 2; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override { return view->onSize(r); }
};

HWND HostWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OlvennaBenchHost";
  RegisterClassExW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 1960, 1240, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

struct Figures {
  double openMedian = 0, openWorst = 0, tickMean = 0, tickWorst = 0, redrawMedian = 0, redrawWorst = 0;
};

// Opens the view at `scale`: createView to the whole editor on the screen
// (attached draws and shows it before returning). Returns the time.
double Open(HostedPlugin& plugin, Frame& frame, HWND parent, IPlugView*& view, double scale) {
  const auto t0 = Clock::now();
  view = plugin.Controller()->createView(Vst::ViewType::kEditor);
  view->setFrame(&frame);
  if (scale != 1.0) {
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)) == kResultOk) {
      scaling->setContentScaleFactor(float(scale));
      scaling->release();
    }
  }
  view->attached(parent, kPlatformTypeHWND);
  GdiFlush();
  return MsSince(t0);
}

void Close(IPlugView*& view) {
  view->removed();
  view->setFrame(nullptr);
  view->release();
  view = nullptr;
  Pump();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Figures Measure(HostedPlugin& plugin, Frame& frame, HWND parent, double scale) {
  Figures f;
  IPlugView* view = nullptr;
  std::vector<double> opens, redraws;
  for (int i = 0; i < 30; ++i) {
    opens.push_back(Open(plugin, frame, parent, view, scale));
    HWND editor = GetWindow(parent, GW_CHILD);
    const auto t0 = Clock::now();
    SendMessageW(editor, WM_TIMER, 1, 0);  // the first tick: everything redrawn and shown
    GdiFlush();
    redraws.push_back(MsSince(t0));
    Close(view);
  }
  f.openMedian = Median(opens), f.openWorst = *std::max_element(opens.begin(), opens.end());
  f.redrawMedian = Median(redraws), f.redrawWorst = *std::max_element(redraws.begin(), redraws.end());
  Open(plugin, frame, parent, view, scale);
  HWND editor = GetWindow(parent, GW_CHILD);
  for (int i = 0; i < 10; ++i) SendMessageW(editor, WM_TIMER, 1, 0);
  constexpr int kTicks = 2000;
  double total = 0;
  for (int i = 0; i < kTicks; ++i) {
    const auto t0 = Clock::now();
    SendMessageW(editor, WM_TIMER, 1, 0);
    const double ms = MsSince(t0);
    total += ms, f.tickWorst = std::max(f.tickWorst, ms);
  }
  f.tickMean = total / kTicks;
  Close(view);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  HostedPlugin plugin;
  Frame frame;
  plugin.Prepare(44100, 512);
  HWND parent = HostWindow();
  Pump();
  IPlugView* view = nullptr;
  const double first = Open(plugin, frame, parent, view, 1.0);
  Close(view);
  const Figures one = Measure(plugin, frame, parent, 1.0);
  const Figures two = Measure(plugin, frame, parent, 2.0);
  const bool met = one.openWorst <= 50 && two.openWorst <= 50 && one.tickMean <= 0.5 && two.tickMean <= 0.5 &&
                   one.redrawMedian <= 8 && two.redrawMedian <= 8;
  char text[2048];
  std::snprintf(text, sizeof text,
                "## The editor's window on Windows (under Wine in Xvfb)\n\n"
                "| | scale 1 | scale 2 | target |\n|---|---|---|---|\n"
                "| first view of the process (images, font) | %.1f ms | | |\n"
                "| view to the whole editor on screen, median / worst of 30 | %.2f / %.2f ms | %.2f / %.2f ms | "
                "<= 50 ms |\n"
                "| frame tick, nothing to draw, mean / worst of 2000 | %.4f / %.3f ms | %.4f / %.3f ms | <= 0.5 ms |\n"
                "| full redraw (the first tick), median / worst of 30 | %.2f / %.2f ms | %.2f / %.2f ms | <= 8 ms |\n\n"
                "%s\n",
                first, one.openMedian, one.openWorst, two.openMedian, two.openWorst, one.tickMean, one.tickWorst,
                two.tickMean, two.tickWorst, one.redrawMedian, one.redrawWorst, two.redrawMedian, two.redrawWorst,
                met ? "Targets met." : "Some targets are NOT met.");
  std::fputs(text, stdout);
  if (!out.empty())
    if (FILE* f = std::fopen(out.c_str(), "w")) {
      std::fputs(text, f);
      std::fclose(f);
    }
  DestroyWindow(parent);
  return met ? 0 : 1;
}
