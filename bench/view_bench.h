#pragma once
// The editor's window in an X server (make bench runs it under Xvfb): how
// long a host waits from asking for the view to the whole editor on screen,
// and what one frame tick costs when nothing changed.

#include <string>

namespace olvenna::bench {

struct ViewBenchResult {
  double firstOpenMs = 0;   // the first view of the process (images and font decoded)
  double openMedianMs = 0;  // later views, median
  double openWorstMs = 0;
  double idleTickMeanMs = 0;  // a frame tick with nothing dirty, mean
  double idleTickWorstMs = 0;
  // The same at content scale 2 (a window of 1920 × 1200, drawn at that size).
  double scaledOpenMedianMs = 0;
  double scaledOpenWorstMs = 0;
  double scaledIdleTickMeanMs = 0;
  double scaledIdleTickWorstMs = 0;
};

// Runs against $DISPLAY; false (with `error` set) when no server answers.
bool RunViewBench(ViewBenchResult& result, std::string& error);
// The result as a report section, with the targets judged.
std::string ViewBenchReport(const ViewBenchResult& result, bool& met);

}  // namespace olvenna::bench
