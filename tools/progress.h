#pragma once
// A progress bar on standard error for long work, shown only when standard
// error is a terminal and the work takes more than a second: the share done
// and the time left, estimated from the pace so far.

#include <chrono>
#include <string>

namespace olvenna::cli {

class Progress {
 public:
  Progress(const char* what, long total);
  ~Progress();  // clears the bar
  void Update(long done);

  // "  42%, 1:05 left" for `done` of `total` after `elapsed` seconds.
  static std::string Text(long done, long total, double elapsed);

 private:
  using Clock = std::chrono::steady_clock;
  const char* mWhat;
  long mTotal;
  bool mShow;
  bool mDrawn = false;
  Clock::time_point mStart, mLast{};
};

}  // namespace olvenna::cli
