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

namespace {

template <typename Interface>
tresult QueryOwn(Interface* self, const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Interface::iid)) {
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

}  // namespace

// ---- parameter changes ------------------------------------------------------------------

tresult PLUGIN_API FixedParamChanges::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IParameterChanges>(this, iid, obj);
}

IParamValueQueue* PLUGIN_API FixedParamChanges::getParameterData(int32 index) {
  return index >= 0 && index < mCount ? &mQueues[std::size_t(index)] : nullptr;
}

IParamValueQueue* PLUGIN_API FixedParamChanges::addParameterData(const ParamID& id, int32& index) {
  for (int32 i = 0; i < mCount; ++i) {
    if (mQueues[std::size_t(i)].mId == id) {
      index = i;
      return &mQueues[std::size_t(i)];
    }
  }
  if (mCount >= kMaxQueues) return nullptr;
  index = mCount++;
  Queue& q = mQueues[std::size_t(index)];
  q.mId = id;
  q.mHasPoint = false;
  return &q;
}

void FixedParamChanges::Set(ParamID id, ParamValue value, int32 offset) {
  int32 index = 0;
  if (IParamValueQueue* q = addParameterData(id, index)) q->addPoint(offset, value, index);
}

tresult PLUGIN_API FixedParamChanges::Queue::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API FixedParamChanges::Queue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  if (index != 0 || !mHasPoint) return kInvalidArgument;
  sampleOffset = mOffset;
  value = mValue;
  return kResultOk;
}

tresult PLUGIN_API FixedParamChanges::Queue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  mHasPoint = true;
  mOffset = sampleOffset;
  mValue = value;
  index = 0;
  return kResultOk;
}

// ---- memory stream --------------------------------------------------------------------------

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IBStream>(this, iid, obj);
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytesRead) *numBytesRead = 0;
  if (!buffer || numBytes < 0) return kInvalidArgument;
  const std::size_t left = mPos < mBytes.size() ? mBytes.size() - mPos : 0;
  const std::size_t n = std::min<std::size_t>(std::size_t(numBytes), left);
  if (n > 0) std::memcpy(buffer, mBytes.data() + mPos, n);
  mPos += n;
  if (numBytesRead) *numBytesRead = int32(n);
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytesWritten) *numBytesWritten = 0;
  if (!buffer || numBytes < 0) return kInvalidArgument;
  if (mBytes.size() < mPos + std::size_t(numBytes)) mBytes.resize(mPos + std::size_t(numBytes));
  if (numBytes > 0) std::memcpy(mBytes.data() + mPos, buffer, std::size_t(numBytes));
  mPos += std::size_t(numBytes);
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  const int64 base = mode == kIBSeekCur ? int64(mPos) : mode == kIBSeekEnd ? int64(mBytes.size()) : 0;
  if (base + pos < 0) return kInvalidArgument;
  mPos = std::size_t(base + pos);
  if (result) *result = int64(mPos);
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
  if (!pos) return kInvalidArgument;
  *pos = int64(mPos);
  return kResultOk;
}

// ---- automation ring ------------------------------------------------------------------------

bool AutomationRing::Push(Point p) {
  const std::size_t head = mHead.load(std::memory_order_relaxed);
  if (head - mTail.load(std::memory_order_acquire) >= kSize) return false;
  mPoints[head % kSize] = p;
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
  mPlug = plug.get();
  mObject = new IPlugVST3(std::move(plug));
  mComponent = static_cast<IComponent*>(mObject);
  mProcessor = static_cast<IAudioProcessor*>(mObject);
  mComponent->initialize(nullptr);
  ProcessSetup setup{kRealtime, kSample64, block, rate};
  if (mProcessor->setupProcessing(setup) != kResultOk || mComponent->setActive(true) != kResultOk) {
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
