// Identity, life cycle, buses and the host notices of the VST3 component.

#include "framework/vst3/iplug_vst3.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "framework/vst3/vst3_strings.h"

namespace olvenna {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The speaker layout a host must ask for to get n channels; only mono and
// stereo have one.
SpeakerArrangement ArrangementFor(int channels) {
  switch (channels) {
    case 1: return SpeakerArr::kMono;
    case 2: return SpeakerArr::kStereo;
    default: return SpeakerArr::kEmpty;
  }
}

int ChannelsOf(SpeakerArrangement arr) {
  if (arr == SpeakerArr::kMono) return 1;
  if (arr == SpeakerArr::kStereo) return 2;
  return -1;
}

}  // namespace

IPlugVST3::IPlugVST3(std::unique_ptr<IPlugBase> plug) : mPlug(std::move(plug)) {
  if (!mPlug) throw std::invalid_argument("the VST3 component needs a plug-in");
  // The widest configuration the plug-in allows is the default layout.
  ChannelIO widest{};
  for (const ChannelIO& io : mPlug->GetChannelIOs()) {
    if (io.mOut > widest.mOut || (io.mOut == widest.mOut && io.mIn > widest.mIn)) widest = io;
  }
  mInChannels = widest.mIn;
  mOutChannels = widest.mOut;
  mPlug->SetHostNotifier(this);
  mPlug->SetEditListener(this);
}

IPlugVST3::~IPlugVST3() {
  mEditor.reset();  // detaches its display from the plug-in
  mPlug->SetEditListener(nullptr);
  mPlug->SetHostNotifier(nullptr);
  setComponentHandler(nullptr);
}

// ---- FUnknown -----------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!iid) return kInvalidArgument;
  auto is = [&](const FUID& wanted) { return FUnknownPrivate::iidEqual(iid, wanted); };
  // FUnknown and IPluginBase are reached through the component, so that
  // every query for them yields the same pointer.
  if (is(FUnknown::iid)) {
    *obj = static_cast<FUnknown*>(static_cast<IComponent*>(this));
  } else if (is(IPluginBase::iid)) {
    *obj = static_cast<IPluginBase*>(static_cast<IComponent*>(this));
  } else if (is(IComponent::iid)) {
    *obj = static_cast<IComponent*>(this);
  } else if (is(IAudioProcessor::iid)) {
    *obj = static_cast<IAudioProcessor*>(this);
  } else if (is(IEditController::iid)) {
    *obj = static_cast<IEditController*>(this);
  } else if (is(IUnitInfo::iid)) {
    *obj = static_cast<IUnitInfo*>(this);
  } else {
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::addRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PLUGIN_API IPlugVST3::release() {
  const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// ---- IPluginBase ------------------------------------------------------------------

// A host may initialise the single component once as component and once
// more as controller; each initialise is matched by a terminate.
tresult PLUGIN_API IPlugVST3::initialize(FUnknown* /*context*/) {
  ++mInitCount;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate() {
  if (mInitCount > 0 && --mInitCount == 0) {
    setComponentHandler(nullptr);
    mActive = false;
  }
  return kResultOk;
}

// ---- IComponent -------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID classId) {
  // Processor and controller are this one object: no separate class.
  if (classId) std::memset(classId, 0, sizeof(TUID));
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::setIoMode(IoMode /*mode*/) { return kResultOk; }

int IPlugVST3::BusChannels(BusDirection dir) const { return dir == kInput ? mInChannels : mOutChannels; }

int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir) {
  if (type != kAudio) return 0;
  if (dir == kInput) return mPlug->NInChannels() > 0 ? 1 : 0;
  if (dir == kOutput) return mPlug->NOutChannels() > 0 ? 1 : 0;
  return 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  if (index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
  bus = BusInfo{};
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = BusChannels(dir);
  CopyToUtf16(dir == kInput ? "Main Input" : "Output", bus.name, 128);
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getRoutingInfo(RoutingInfo& /*inInfo*/, RoutingInfo& /*outInfo*/) {
  return kNotImplemented;
}

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool /*state*/) {
  // The plug-in processes every channel anyway; an inactive bus only means
  // the host passes no buffers, which process copes with.
  return (index >= 0 && index < getBusCount(type, dir)) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state) {
  const IPlugLock lock(*mPlug);
  mActive = state != 0;
  try {
    // A state restored since the set-up is heard from the first block.
    mPlug->Activate(lock, mActive);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;  // the response in use stays; the next change retries
  }
  return kResultOk;
}

// ---- IAudioProcessor: buses -----------------------------------------------------

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts) {
  if (numIns != getBusCount(kAudio, kInput) || numOuts != getBusCount(kAudio, kOutput)) return kResultFalse;
  if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
  const int nIn = numIns > 0 ? ChannelsOf(inputs[0]) : 0;
  const int nOut = numOuts > 0 ? ChannelsOf(outputs[0]) : 0;
  if (nIn < 0 || nOut < 0 || !mPlug->IsChannelIOAllowed(nIn, nOut)) return kResultFalse;
  IPlugLock lock(*mPlug);
  mInChannels = nIn;
  mOutChannels = nOut;
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  if (index < 0 || index >= getBusCount(kAudio, dir)) return kInvalidArgument;
  arr = ArrangementFor(BusChannels(dir));
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) {
  return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultTrue : kResultFalse;
}

// ---- latency and tail ---------------------------------------------------------------

uint32 PLUGIN_API IPlugVST3::getLatencySamples() {
  const int latency = mPlug->GetLatency();
  mLatencyToldHost.store(latency, std::memory_order_relaxed);
  return static_cast<uint32>(latency);
}

uint32 PLUGIN_API IPlugVST3::getTailSamples() {
  const std::int64_t tail = mPlug->GetTailSamples();
  if (tail <= 0) return kNoTail;
  // kInfiniteTail is the largest value and means something else.
  return tail >= std::int64_t{kInfiniteTail} ? kInfiniteTail - 1 : static_cast<uint32>(tail);
}

// Called by the plug-in, possibly deep inside its reset with the plug-in
// mutex held; a host may answer restartComponent by calling straight back
// into the component, so during set-up the notice waits for its end.
void IPlugVST3::LatencyChanged() {
  if (mInSetup.load(std::memory_order_relaxed)) {
    mLatencyNoticePending.store(true, std::memory_order_relaxed);
  } else {
    NotifyHostIfLatencyStale();
  }
}

// Only a host that has read a different value needs telling; one that has
// not asked yet reads the new value when it does.
void IPlugVST3::NotifyHostIfLatencyStale() {
  const std::int64_t told = mLatencyToldHost.load(std::memory_order_relaxed);
  if (told < 0 || told == mPlug->GetLatency()) return;
  IComponentHandler* handler = nullptr;
  {
    std::lock_guard<std::mutex> lock(mHandlerMutex);
    handler = mHandler;
    if (handler) handler->addRef();
  }
  if (!handler) return;
  handler->restartComponent(kLatencyChanged);
  handler->release();
}

// ---- host handler and editor ------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setComponentHandler(IComponentHandler* handler) {
  if (handler) handler->addRef();
  IComponentHandler* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(mHandlerMutex);
    old = mHandler;
    mHandler = handler;
  }
  if (old) old->release();
  return kResultOk;
}

}  // namespace olvenna
