// Linux: the host's run loop keeps the window going. There is no main loop
// a plug-in could use on Linux; the host's IRunLoop watches the window's X
// connection (the window's X11 facet) and calls a timer at the frame rate. The handlers are objects
// of their own, reference-counted as the host expects, and forget the
// window when the ticker stops, so a host that calls one late reaches
// nothing.

#include <atomic>

#include "framework/vst3/vst3_view_ticker.h"
#include "graphics/iwindow.h"
#include "graphics/x11/x11_event_source.h"

namespace olvenna {

using namespace Steinberg;

namespace {

class RunLoopHandler final : public Linux::IEventHandler, public Linux::ITimerHandler {
 public:
  RunLoopHandler(IWindow& window, IX11EventSource& events) : mWindow(&window), mEvents(&events) {}
  void Forget() { mWindow = nullptr, mEvents = nullptr; }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid))
      *obj = static_cast<Linux::IEventHandler*>(this);
    else if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid))
      *obj = static_cast<Linux::ITimerHandler*>(this);
    else
      return kNoInterface;
    addRef();
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32 PLUGIN_API release() override {
    const uint32 left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  void PLUGIN_API onFDIsSet(Linux::FileDescriptor /*fd*/) override {
    if (mEvents) mEvents->ProcessEvents();
  }
  void PLUGIN_API onTimer() override {
    if (mWindow) mWindow->OnTimer();
  }

 private:
  std::atomic<uint32> mRefs{1};
  IWindow* mWindow;
  IX11EventSource* mEvents;
};

class RunLoopTicker final : public Vst3ViewTicker {
 public:
  RunLoopTicker(Linux::IRunLoop* runLoop, RunLoopHandler* handler) : mRunLoop(runLoop), mHandler(handler) {}
  ~RunLoopTicker() override {
    // Unregistered before the window goes: the host never calls a handler
    // whose window is gone.
    mRunLoop->unregisterTimer(mHandler);
    mRunLoop->unregisterEventHandler(mHandler);
    mHandler->Forget();
    mHandler->release();
    mRunLoop->release();
  }

 private:
  Linux::IRunLoop* mRunLoop;
  RunLoopHandler* mHandler;
};

}  // namespace

std::unique_ptr<Vst3ViewTicker> StartVst3ViewTicker(IPlugFrame* frame, IWindow& window, int fps) {
  IX11EventSource* events = X11EventSourceOf(window);
  Linux::IRunLoop* runLoop = nullptr;
  if (!events || !frame ||
      frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) != kResultOk || !runLoop)
    return nullptr;
  auto* handler = new RunLoopHandler(window, *events);
  if (runLoop->registerEventHandler(handler, events->EventFd()) != kResultOk) {
    handler->release();
    runLoop->release();
    return nullptr;
  }
  if (runLoop->registerTimer(handler, Linux::TimerInterval(1000 / fps)) != kResultOk) {
    runLoop->unregisterEventHandler(handler);
    handler->release();
    runLoop->release();
    return nullptr;
  }
  return std::make_unique<RunLoopTicker>(runLoop, handler);
}

}  // namespace olvenna
