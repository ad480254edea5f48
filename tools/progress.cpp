/*
 * Draws a one-line bar that a carriage return lets it rewrite in place. The constructor fixes the
 * start time and whether standard error is a terminal; Update can be called often because it
 * returns early until a redraw is due, and the destructor erases the bar.
 */
#include "tools/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace olvenna::cli {
namespace {

constexpr int kBarWidth = 40;

std::string Duration(double seconds) {
  const long s = long(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

Progress::Progress(const char* what, long total)
    : mWhat(what), mTotal(std::max(total, 1L)), mShow(isatty(STDERR_FILENO)), mStart(Clock::now()) {}

std::string Progress::Text(long done, long total, double elapsed) {
  const double share = std::clamp(double(done) / double(std::max(total, 1L)), 0.0, 1.0);
  char text[64];
  std::snprintf(text, sizeof text, "%3d%%", int(100.0 * share));
  std::string result = text;
  // Assumes the pace so far holds: a quarter done after 30 s gives 30 * 0.75 / 0.25 = 90 s, shown
  // as 1:30. At zero the estimate is left out, as it would divide by zero.
  if (share > 0.0) result += ", " + Duration(elapsed * (1.0 - share) / share) + " left";
  return result;
}

void Progress::Update(long done) {
  if (!mShow) return;
  const auto now = Clock::now();
  // Nothing is drawn in the first second, then at most ten times a second.
  if (now - mStart < std::chrono::seconds(1) || now - mLast < std::chrono::milliseconds(100)) return;
  mLast = now;
  const int filled = std::clamp(int(double(kBarWidth) * double(done) / double(mTotal)), 0, kBarWidth);
  const double elapsed = std::chrono::duration<double>(now - mStart).count();
  // Erased to the end of the line (ESC [K), as the text's width varies.
  std::fprintf(stderr, "\r%s [%-*s] %s\x1b[K", mWhat, kBarWidth, std::string(size_t(filled), '#').c_str(),
               Text(done, mTotal, elapsed).c_str());
  mDrawn = true;
}

Progress::~Progress() {
  // Work that drew no bar must not send escape codes to a redirected standard error.
  if (mDrawn) std::fprintf(stderr, "\r\x1b[K");
}

}  // namespace olvenna::cli
