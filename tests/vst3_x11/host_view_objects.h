#pragma once
// The host side of an open editor on Linux: a run loop as Linux hosts offer
// it (descriptors watched with poll, timers) and the frame that hands it to
// the view and answers resize requests (the recording component handler is
// every platform's: vst3_host/host_editor_objects.h). The run loop runs
// only when the test turns it, on the test's thread, as a host's UI loop.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "vst3_host/host_editor_objects.h"
#include "vst3_host/host_objects.h"

namespace olvenna::test {

class TestRunLoop final : public Steinberg::Linux::IRunLoop {
 public:
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  // Handlers are held (addRef) from register to unregister, as hosts do.
  tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                          Steinberg::Linux::FileDescriptor fd) override;
  tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                   Steinberg::Linux::TimerInterval milliseconds) override;
  tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  // Runs the loop for a while: readable descriptors and due timers call
  // their handlers.
  void RunFor(std::chrono::milliseconds duration);
  // Runs until `done` holds (checked after every dispatch) or the time is
  // up; returns whether it held.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Runs until the timers have fired `ticks` more times in all.
  void RunTicks(int ticks);

  int EventHandlers() const { return int(mEvents.size()); }
  int Timers() const { return int(mTimers.size()); }
  int TimerFirings() const { return mFirings; }
  std::vector<int> TimerIntervals() const;
  uint32 RefCount() const { return mRefs.Count(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Event {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };
  struct Timer {
    Steinberg::Linux::ITimerHandler* handler;
    int interval;
    Clock::time_point due;
  };
  // One pass: waits at most until `until` for a descriptor or a timer.
  void RunOnce(Clock::time_point until);

  HostRefCount mRefs;
  std::vector<Event> mEvents;
  std::vector<Timer> mTimers;
  int mFirings = 0;
};

// The frame of the host's editor window: provides the run loop and, like
// JUCE-based hosts, answers a resize request by calling the view's onSize
// from inside it (unless told to refuse).
class TestPlugFrame final : public Steinberg::IPlugFrame {
 public:
  explicit TestPlugFrame(TestRunLoop* loop) : mLoop(loop) {}
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
  uint32 RefCount() const { return mRefs.Count(); }

  std::vector<Steinberg::ViewRect> mResizeRequests;
  bool mRefuseResize = false;

 private:
  HostRefCount mRefs;
  TestRunLoop* mLoop;  // null: a host without a run loop
};

}  // namespace olvenna::test
