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

#include "vst3_host/win/win_view_fixture.h"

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

struct Figures {
  double openMedian = 0, openWorst = 0, tickMean = 0, tickWorst = 0, redrawMedian = 0, redrawWorst = 0;
};

// Opens the view at `scale`: createView to the whole editor on the screen
// (attached draws and shows it before returning). Returns the time.
double Open(WinViewHost& host, double scale) {
  const auto t0 = Clock::now();
  host.Attach(scale);
  GdiFlush();
  return MsSince(t0);
}

void Close(WinViewHost& host) {
  host.Close();
  Pump();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Figures Measure(WinViewHost& host, double scale) {
  Figures f;
  std::vector<double> opens, redraws;
  for (int i = 0; i < 30; ++i) {
    opens.push_back(Open(host, scale));
    HWND editor = host.Editor();
    const auto t0 = Clock::now();
    SendMessageW(editor, WM_TIMER, 1, 0);  // the first tick: everything redrawn and shown
    GdiFlush();
    redraws.push_back(MsSince(t0));
    Close(host);
  }
  f.openMedian = Median(opens), f.openWorst = *std::max_element(opens.begin(), opens.end());
  f.redrawMedian = Median(redraws), f.redrawWorst = *std::max_element(redraws.begin(), redraws.end());
  Open(host, scale);
  HWND editor = host.Editor();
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
  Close(host);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  WinViewHost host;
  const double first = Open(host, 1.0);
  Close(host);
  const Figures one = Measure(host, 1.0);
  // The first view at a new scale filters the artwork to it once (kept for
  // the editor's life): shown apart, as the first view of the process is.
  const double firstAtTwo = Open(host, 2.0);
  Close(host);
  const Figures two = Measure(host, 2.0);
  const bool met = one.openWorst <= 50 && two.openWorst <= 50 && one.tickMean <= 0.5 && two.tickMean <= 0.5 &&
                   one.redrawMedian <= 8 && two.redrawMedian <= 8;
  char text[2048];
  std::snprintf(
      text, sizeof text,
      "## The editor's window on Windows (under Wine in Xvfb)\n\n"
      "| | scale 1 | scale 2 | target |\n|---|---|---|---|\n"
      "| first view of the process (images, font); at scale 2, the first view at that scale (artwork "
      "filtered to it) | %.1f ms | %.1f ms | |\n"
      "| view to the whole editor on screen, median / worst of 30 | %.2f / %.2f ms | %.2f / %.2f ms | "
      "<= 50 ms |\n"
      "| frame tick, nothing to draw, mean / worst of 2000 | %.4f / %.3f ms | %.4f / %.3f ms | <= 0.5 ms |\n"
      "| full redraw (the first tick), median / worst of 30 | %.2f / %.2f ms | %.2f / %.2f ms | <= 8 ms |\n\n"
      "%s\n",
      first, firstAtTwo, one.openMedian, one.openWorst, two.openMedian, two.openWorst, one.tickMean, one.tickWorst,
      two.tickMean, two.tickWorst, one.redrawMedian, one.redrawWorst, two.redrawMedian, two.redrawWorst,
      met ? "Targets met." : "Some targets are NOT met.");
  std::fputs(text, stdout);
  if (!out.empty())
    if (FILE* f = std::fopen(out.c_str(), "w")) {
      std::fputs(text, f);
      std::fclose(f);
    }
  return met ? 0 : 1;
}
