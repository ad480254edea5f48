/*
 * Plays a Linux host's event loop and editor frame. A view asks the frame for the run loop and
 * registers descriptors and timers there; their handlers are called only while a test turns the
 * loop with RunFor, RunUntil or RunTicks, which all end up in RunOnce. Each pass waits in poll,
 * then serves ready descriptors, then due timers.
 */
#include "vst3_x11/host_view_objects.h"

#include <poll.h>

#include <algorithm>

namespace olvenna::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// ---- run loop ---------------------------------------------------------------------------

tresult PLUGIN_API TestRunLoop::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<Linux::IRunLoop>(this, iid, obj);
}

tresult PLUGIN_API TestRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
  if (!handler || fd < 0) return kInvalidArgument;
  handler->addRef();
  mEvents.push_back({handler, fd});
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
  auto it = std::find_if(mEvents.begin(), mEvents.end(), [&](const Event& e) { return e.handler == handler; });
  if (it == mEvents.end()) return kInvalidArgument;
  // The entry is erased before the release, since that may drop the last reference and destroy the
  // handler.
  mEvents.erase(it);
  handler->release();
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) {
  // A zero interval would be due on every pass, and the loop would never wait.
  if (!handler || ms == 0) return kInvalidArgument;
  handler->addRef();
  mTimers.push_back({handler, int(ms), Clock::now() + std::chrono::milliseconds(ms)});
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
  auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; });
  if (it == mTimers.end()) return kInvalidArgument;
  mTimers.erase(it);
  handler->release();
  return kResultOk;
}

std::vector<int> TestRunLoop::TimerIntervals() const {
  std::vector<int> out;
  for (const Timer& t : mTimers) out.push_back(t.interval);
  return out;
}

void TestRunLoop::RunOnce(Clock::time_point until) {
  Clock::time_point wake = until;
  // The wait ends at the earliest deadline: with `until` 10 ms away and a timer due in 4 ms, poll
  // gets at most 4.
  for (const Timer& t : mTimers) wake = std::min(wake, t.due);
  std::vector<pollfd> fds;
  for (const Event& e : mEvents) fds.push_back({e.fd, POLLIN, 0});
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
  // An overdue timer gives a negative wait, which poll would take as "no time limit"; it is raised
  // to 0.
  poll(fds.data(), fds.size(), int(std::max<long long>(0, wait)));
  // A handler may unregister itself or another: work on copies and look
  // each one up again before calling it.
  const std::vector<Event> events = mEvents;
  // `fds` and `events` were filled in the same order, so index i means the same registration in
  // both.
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    auto still = [&](const Event& e) { return e.handler == events[i].handler; };
    if (std::any_of(mEvents.begin(), mEvents.end(), still)) events[i].handler->onFDIsSet(events[i].fd);
  }
  const std::vector<Timer> timers = mTimers;
  for (const Timer& t : timers) {
    auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& m) { return m.handler == t.handler; });
    if (it == mTimers.end() || it->due > Clock::now()) continue;
    // The next due time is set before the call because onTimer may change mTimers and invalidate
    // `it`. It counts from now, so a late pass fires a timer once instead of catching up on missed
    // intervals.
    it->due = Clock::now() + std::chrono::milliseconds(it->interval);
    ++mFirings;
    t.handler->onTimer();
  }
}

void TestRunLoop::RunFor(std::chrono::milliseconds duration) {
  const auto end = Clock::now() + duration;
  while (Clock::now() < end) RunOnce(end);
}

bool TestRunLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    // Passes are capped at 10 ms so that `done` is asked again even when no handler runs.
    RunOnce(std::min(end, Clock::now() + std::chrono::milliseconds(10)));
  }
  return true;
}

void TestRunLoop::RunTicks(int ticks) {
  // Firings of all timers count together: at 7 so far, 2 ticks wait for 9, which two timers can
  // reach in one pass. Without timers the call returns after the 10 s limit.
  const int target = mFirings + ticks;
  RunUntil([&] { return mFirings >= target; }, std::chrono::seconds(10));
}

// ---- frame ---------------------------------------------------------------------------------

tresult PLUGIN_API TestPlugFrame::queryInterface(const TUID iid, void** obj) {
  if (obj && mLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
    *obj = static_cast<Linux::IRunLoop*>(mLoop);
    // The caller receives its own reference, as queryInterface requires.
    mLoop->addRef();
    return kResultOk;
  }
  return QueryOwn<IPlugFrame>(this, iid, obj);
}

tresult PLUGIN_API TestPlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (!view || !newSize) return kInvalidArgument;
  // Recorded before the refusal check, so tests see refused requests too.
  mResizeRequests.push_back(*newSize);
  if (mRefuseResize) return kResultFalse;
  return view->onSize(newSize) == kResultTrue ? kResultOk : kResultFalse;
}

}  // namespace olvenna::test
