/*
 * Plays a minimal VST3 host on an X server, timing how long the editor takes to open and what its
 * frame ticks cost. One component, one parent window and one frame serve all the views, which are
 * opened and closed one after another. The frame hands out a run loop, where the view registers
 * its timer; the bench then fires that timer directly, so no event loop runs. The first opening is
 * measured on its own before the repeated ones at scales 1 and 2, and the report judges the
 * figures against fixed limits.
 */
#include "bench/view_bench.h"

// The VST3 and Olvenna headers come before Xlib, whose macros (None, Bool)
// would clash with names in them.
#include "editor/olvenna_plug_editor.h"
#include "framework/vst3/iplug_vst3.h"
#include "plugin/olvenna.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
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

// A host's run loop reduced to bookkeeping: the bench calls the view's timer
// itself.
class BenchRunLoop final : public Linux::IRunLoop {
 public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  // Constant counts: the loop is a member of the frame, which lives on the stack, so references
  // never control its lifetime.
  uint32 PLUGIN_API addRef() override { return 2; }
  uint32 PLUGIN_API release() override { return 1; }
  // Accepted so that the view can attach, but the handler is dropped: nothing here watches file
  // descriptors.
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
  // Keeps a single handler and ignores the interval; a second registration would replace the
  // first.
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval) override {
    mTimer = handler;
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
    // Unregistering a handler that has already been replaced leaves the current one in place.
    if (mTimer == handler) mTimer = nullptr;
    return kResultOk;
  }
  // Borrowed, not owned; null while no timer is registered.
  Linux::ITimerHandler* mTimer = nullptr;
};

class BenchFrame final : public IPlugFrame {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    *obj = nullptr;
    // The run loop is the only interface offered; any other id gets null and kNoInterface.
    if (!FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) return kNoInterface;
    *obj = &mLoop;
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return 2; }
  uint32 PLUGIN_API release() override { return 1; }
  // Grants the requested size by passing it straight back to the view; the parent window keeps its
  // own size.
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override { return view->onSize(r); }
  Linux::ITimerHandler* Timer() const { return mLoop.mTimer; }

 private:
  BenchRunLoop mLoop;
};

// Opens a view at a content scale (given before attaching, as hosts that
// know their screen do) and waits until the server has drawn it: the
// editor's requests are flushed when attached returns, and a round trip on
// the host's connection after a read of the window's last pixel finds them
// done.
double OpenOnce(IPlugVST3& component, BenchFrame& frame, Display* x, Window parent, IPlugView*& view, int scale = 1) {
  // Started before createView, so building the view counts towards the opening time.
  const auto t0 = Clock::now();
  view = component.createView("editor");
  if (scale != 1) {
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)) == kResultOk) {
      scaling->setContentScaleFactor(float(scale));
      // Gives back the reference that queryInterface handed out.
      scaling->release();
    }
  }
  // Set before attaching, so that the view can already reach the run loop through its frame.
  view->setFrame(&frame);
  // The X window id itself travels in the pointer argument, not the address of a variable.
  view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID);
  // Reads pixel (959, 599) at scale 1 and (1919, 1199) at scale 2. XGetImage has to wait for the
  // server's reply, which makes it the end point of the measurement.
  XImage* probe = XGetImage(x, parent, 960 * scale - 1, 600 * scale - 1, 1, 1, AllPlanes, ZPixmap);
  const double ms = MsSince(t0);
  if (probe) XDestroyImage(probe);
  return ms;
}

// Removes the view while its frame is still set, so it can still reach the run loop to unregister
// its timer. Clearing the pointer leaves the variable ready for the next opening.
void Close(IPlugView*& view) {
  view->removed();
  view->setFrame(nullptr);
  view->release();
  view = nullptr;
}

// Later views at a scale (median and worst of 30), then idle frame ticks
// (mean and worst of 2000) of one more.
void MeasureAt(int scale, IPlugVST3& component, BenchFrame& frame, Display* x, Window parent, double& openMedian,
               double& openWorst, double& tickMean, double& tickWorst) {
  IPlugView* view = nullptr;
  std::vector<double> opens;
  for (int i = 0; i < 30; ++i) {
    opens.push_back(OpenOnce(component, frame, x, parent, view, scale));
    Close(view);
  }
  std::sort(opens.begin(), opens.end());
  // Index 15 of the 30 sorted times, the upper of the two middle ones.
  openMedian = opens[opens.size() / 2];
  openWorst = opens.back();

  OpenOnce(component, frame, x, parent, view, scale);
  // Fetched after opening, because the handler belongs to this view and must not be used once it
  // is closed.
  Linux::ITimerHandler* timer = frame.Timer();
  for (int i = 0; i < 10; ++i) timer->onTimer();  // the first frames repaint everything
  constexpr int kTicks = 2000;
  double total = 0, worst = 0;
  for (int i = 0; i < kTicks; ++i) {
    // Each tick is timed separately to find the worst one, so the mean includes the small cost of
    // reading the clock.
    const auto t0 = Clock::now();
    timer->onTimer();
    const double ms = MsSince(t0);
    total += ms, worst = std::max(worst, ms);
  }
  tickMean = total / kTicks;
  tickWorst = worst;
  Close(view);
}

}  // namespace

bool RunViewBench(ViewBenchResult& result, std::string& error) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    error = "no X display (make bench runs this under xvfb-run)";
    return false;
  }
  // Large enough for the editor at scale 2, 960 x 600 doubled, so the probed corner pixel lies
  // inside the window.
  const Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1920, 1200, 0, 0, 0);
  XMapWindow(x, parent);
  // Makes sure the server has created and mapped the window before the editor, on a connection of
  // its own, attaches to it.
  XSync(x, False);
  auto* component = new IPlugVST3(std::make_unique<Olvenna>());
  component->SetEditor(CreateOlvennaEditor(component->Plug()));
  component->Plug().PrepareToProcess(48000.0, 512);
  BenchFrame frame;
  IPlugView* view = nullptr;

  // Must come before any other opening, or the one-time work of the first view would go
  // unmeasured.
  result.firstOpenMs = OpenOnce(*component, frame, x, parent, view);
  Close(view);
  MeasureAt(1, *component, frame, x, parent, result.openMedianMs, result.openWorstMs, result.idleTickMeanMs,
            result.idleTickWorstMs);
  MeasureAt(2, *component, frame, x, parent, result.scaledOpenMedianMs, result.scaledOpenWorstMs,
            result.scaledIdleTickMeanMs, result.scaledIdleTickWorstMs);
  // The component is released before the window and the connection its views were using go away.
  component->release();
  XDestroyWindow(x, parent);
  XCloseDisplay(x);
  return true;
}

std::string ViewBenchReport(const ViewBenchResult& r, bool& met) {
  // The limits are inclusive and the worst openings are not judged: a median of 20 ms with a worst
  // of 80 ms still passes.
  const bool open = r.openMedianMs <= 50.0 && r.firstOpenMs <= 50.0 && r.scaledOpenMedianMs <= 50.0;
  const bool tick = r.idleTickMeanMs <= 0.5 && r.scaledIdleTickMeanMs <= 0.5;
  // Only ever lowers `met`, so the caller must start it as true, and an earlier miss is kept.
  met = met && open && tick;
  char text[2048];
  std::snprintf(text, sizeof text,
                "## Editor window (X11, elapsed time)\n\n"
                "| measure | ms |\n|---|---:|\n"
                "| first view of the process, request to full frame on the server | %.2f |\n"
                "| later views, median of 30 | %.2f |\n"
                "| later views, worst of 30 | %.2f |\n"
                "| frame tick with nothing dirty, mean of 2000 | %.4f |\n"
                "| frame tick with nothing dirty, worst | %.4f |\n"
                "| content scale 2: later views, median of 30 | %.2f |\n"
                "| content scale 2: later views, worst of 30 | %.2f |\n"
                "| content scale 2: frame tick with nothing dirty, mean of 2000 | %.4f |\n"
                "| content scale 2: frame tick with nothing dirty, worst | %.4f |\n\n"
                "Targets (both scales): opening to the first full frame <= 50 ms: %s; idle frame tick <= 0.5 ms: "
                "%s.\n",
                r.firstOpenMs, r.openMedianMs, r.openWorstMs, r.idleTickMeanMs, r.idleTickWorstMs,
                r.scaledOpenMedianMs, r.scaledOpenWorstMs, r.scaledIdleTickMeanMs, r.scaledIdleTickWorstMs,
                open ? "met" : "NOT met", tick ? "met" : "NOT met");
  return text;
}

}  // namespace olvenna::bench
