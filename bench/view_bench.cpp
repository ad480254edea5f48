#include "bench/view_bench.h"

// The VST3 and Olvenna headers come before Xlib, whose macros (None, Bool)
// would clash with names in them.
#include "editor/olvenna_plug_editor.h"
#include "framework/vst3/iplug_vst3.h"
#include "framework/vst3/vst3_editor_view.h"
#include "plugin/olvenna.h"
#include "pluginterfaces/gui/iplugview.h"
// (separate block: Xlib stays last)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace olvenna::bench {

namespace {

using namespace Steinberg;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A host's run loop reduced to bookkeeping: the bench calls the view itself.
class BenchRunLoop final : public Linux::IRunLoop {
 public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 2; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override { return kResultOk; }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kResultOk; }
};

class BenchFrame final : public IPlugFrame {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    *obj = nullptr;
    if (!FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) return kNoInterface;
    *obj = &mLoop;
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return 2; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override { return view->onSize(r); }

 private:
  BenchRunLoop mLoop;
};

// Opens a view and waits until the server has drawn it: the editor's
// requests are flushed when attached returns, and a round trip on the
// host's connection after a read of the window's last pixel finds them done.
double OpenOnce(IPlugVST3& component, BenchFrame& frame, Display* x, Window parent, IPlugView*& view) {
  const auto t0 = Clock::now();
  view = component.createView("editor");
  view->setFrame(&frame);
  view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID);
  XImage* probe = XGetImage(x, parent, 959, 599, 1, 1, AllPlanes, ZPixmap);
  const double ms = MsSince(t0);
  if (probe) XDestroyImage(probe);
  return ms;
}

void Close(IPlugView*& view) {
  view->removed();
  view->setFrame(nullptr);
  view->release();
  view = nullptr;
}

}  // namespace

bool RunViewBench(ViewBenchResult& result, std::string& error) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    error = "no X display (make bench runs this under xvfb-run)";
    return false;
  }
  const Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 960, 600, 0, 0, 0);
  XMapWindow(x, parent);
  XSync(x, False);
  auto* component = new IPlugVST3(std::make_unique<Olvenna>());
  component->SetEditor(CreateOlvennaEditor(component->Plug()));
  component->Plug().PrepareToProcess(48000.0, 512);
  BenchFrame frame;
  IPlugView* view = nullptr;

  result.firstOpenMs = OpenOnce(*component, frame, x, parent, view);
  Close(view);
  std::vector<double> opens;
  for (int i = 0; i < 30; ++i) {
    opens.push_back(OpenOnce(*component, frame, x, parent, view));
    Close(view);
  }
  std::sort(opens.begin(), opens.end());
  result.openMedianMs = opens[opens.size() / 2];
  result.openWorstMs = opens.back();

  OpenOnce(*component, frame, x, parent, view);
  auto* timer = static_cast<Linux::ITimerHandler*>(static_cast<Vst3EditorView*>(view));
  for (int i = 0; i < 10; ++i) timer->onTimer();  // the first frames repaint everything
  constexpr int kTicks = 2000;
  double total = 0, worst = 0;
  for (int i = 0; i < kTicks; ++i) {
    const auto t0 = Clock::now();
    timer->onTimer();
    const double ms = MsSince(t0);
    total += ms, worst = std::max(worst, ms);
  }
  result.idleTickMeanMs = total / kTicks;
  result.idleTickWorstMs = worst;
  Close(view);
  component->release();
  XDestroyWindow(x, parent);
  XCloseDisplay(x);
  return true;
}

std::string ViewBenchReport(const ViewBenchResult& r, bool& met) {
  const bool open = r.openMedianMs <= 50.0 && r.firstOpenMs <= 50.0, tick = r.idleTickMeanMs <= 0.5;
  met = met && open && tick;
  char text[1024];
  std::snprintf(text, sizeof text,
                "## Editor window (X11, elapsed time)\n\n"
                "| measure | ms |\n|---|---:|\n"
                "| first view of the process, request to full frame on the server | %.2f |\n"
                "| later views, median of 30 | %.2f |\n"
                "| later views, worst of 30 | %.2f |\n"
                "| frame tick with nothing dirty, mean of 2000 | %.4f |\n"
                "| frame tick with nothing dirty, worst | %.4f |\n\n"
                "Targets: opening to the first full frame <= 50 ms: %s; idle frame tick <= 0.5 ms: %s.\n",
                r.firstOpenMs, r.openMedianMs, r.openWorstMs, r.idleTickMeanMs, r.idleTickWorstMs,
                open ? "met" : "NOT met", tick ? "met" : "NOT met");
  return text;
}

}  // namespace olvenna::bench
