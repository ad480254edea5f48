/*
 * Drives the plug-in through its VST3 interfaces as a realtime host with 64-bit stereo buffers,
 * and passes automation points through a lock-free ring. An Instance is ready to process once
 * constructed, and its destructor undoes the set-up in reverse order. The ring needs one pushing
 * and one popping thread, since each index is stored by one side only.
 */
#include "tools/soak/soak_host.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "framework/vst3/iplug_vst3.h"
#include "plugin/olvenna.h"

namespace olvenna::soak {

using namespace Steinberg;
using namespace Steinberg::Vst;

// ---- automation ring ------------------------------------------------------------------------

bool AutomationRing::Push(Point p) {
  const std::size_t head = mHead.load(std::memory_order_relaxed);
  // The indices count on without wrapping at kSize, so their difference is the fill: head 10 and
  // tail 4 mean six waiting points. The acquire pairs with Pop's release, so a slot is reused only
  // after it was copied out.
  if (head - mTail.load(std::memory_order_acquire) >= kSize) return false;
  mPoints[head % kSize] = p;
  // Stored after the point is written, so Pop cannot see a half-written slot.
  mHead.store(head + 1, std::memory_order_release);
  return true;
}

bool AutomationRing::Pop(Point& p) {
  const std::size_t tail = mTail.load(std::memory_order_relaxed);
  if (tail == mHead.load(std::memory_order_acquire)) return false;
  p = mPoints[tail % kSize];
  mTail.store(tail + 1, std::memory_order_release);
  return true;
}

// ---- one instance ---------------------------------------------------------------------------

Instance::Instance(double rate, int32 block) {
  auto plug = std::make_unique<Olvenna>();
  // Taken before the move below, which hands ownership to the wrapper; this pointer must not be
  // deleted here.
  mPlug = plug.get();
  mObject = new IPlugVST3(std::move(plug));
  mComponent = static_cast<IComponent*>(mObject);
  mProcessor = static_cast<IAudioProcessor*>(mObject);
  mComponent->initialize(nullptr);
  ProcessSetup setup{kRealtime, kSample64, block, rate};
  if (mProcessor->setupProcessing(setup) != kResultOk || mComponent->setActive(true) != kResultOk) {
    // The destructor does not run when the constructor throws, so the component is ended and
    // released here.
    mComponent->terminate();
    mComponent->release();
    throw std::runtime_error("set-up refused");
  }
}

Instance::~Instance() {
  mComponent->setActive(false);
  mComponent->terminate();
  mComponent->release();
}

std::vector<std::uint8_t> Instance::GetState() {
  MemoryStream stream;
  if (mComponent->getState(&stream) != kResultOk) throw std::runtime_error("getState failed");
  return stream.Bytes();
}

tresult Instance::SetState(const std::vector<std::uint8_t>& bytes) {
  MemoryStream stream(bytes);
  return mComponent->setState(&stream);
}

tresult Instance::Process(double* const in[2], double* const out[2], int32 frames, IParameterChanges* changes) {
  // The bus takes a writable array of channel pointers, so the caller's are copied; these arrays
  // last only for this call.
  double* inPtrs[2] = {in[0], in[1]};
  double* outPtrs[2] = {out[0], out[1]};
  AudioBusBuffers inBus, outBus;
  inBus.numChannels = outBus.numChannels = 2;
  inBus.channelBuffers64 = inPtrs;
  outBus.channelBuffers64 = outPtrs;
  ProcessData data;
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample64;
  data.numSamples = frames;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = changes;
  return mProcessor->process(data);
}

}  // namespace olvenna::soak
