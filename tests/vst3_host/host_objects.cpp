/*
 * Answers the VST3 calls a plug-in makes on its test host, and builds the parameter lists that
 * tests pass to it. The queryInterface methods all go through QueryOwn, which takes a reference
 * for the caller that the plug-in must give back. MemoryStream keeps one position shared by
 * reading, writing and seeking. The parameter lists come in two kinds: ParamQueue and ParamChanges
 * grow on the heap, while FixedParamQueue and FixedParamChanges fill arrays and refuse what does
 * not fit. In both kinds a parameter has one queue, found by its ID or created on first use, and
 * points go into that queue.
 */
#include "vst3_host/host_objects.h"

#include <algorithm>
#include <cstring>

namespace olvenna::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API TestHostApplication::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IHostApplication>(this, iid, obj);
}

tresult PLUGIN_API TestHostApplication::getName(String128 name) {
  const char* text = "Olvenna test host";
  // The loop runs up to and including strlen, so the terminating zero is copied too: 17 characters
  // make 18 units, well inside a String128.
  for (std::size_t i = 0; i <= std::strlen(text); ++i) name[i] = char16(text[i]);
  return kResultOk;
}

tresult PLUGIN_API TestHostApplication::createInstance(TUID, TUID, void** obj) {
  // Cleared even though nothing is created, so that a caller who ignores the result finds null and
  // not a stale pointer.
  if (obj) *obj = nullptr;
  return kNotImplemented;
}

tresult PLUGIN_API TestComponentHandler::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IComponentHandler>(this, iid, obj);
}

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IBStream>(this, iid, obj);
}

// The count is the smallest of the request, the bytes left, mMaxChunk and the distance to
// mFailAfter. With 10 bytes, position 4, a request of 8, mMaxChunk 5 and mFailAfter 7, it goes 6,
// 5, 3; the position is then 7 and the next read fails. At the end of the data a read succeeds
// with 0 bytes.
tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytesRead) *numBytesRead = 0;
  if (!buffer || numBytes < 0) return kInvalidArgument;
  // Tested against the position, so a seek back below the limit makes reads work again. It also
  // keeps the subtraction mFailAfter - mPos below from wrapping.
  if (mPos >= mFailAfter) return kInternalError;
  const std::size_t left = mPos < mBytes.size() ? mBytes.size() - mPos : 0;
  std::size_t n = std::min<std::size_t>(std::size_t(numBytes), left);
  if (mMaxChunk > 0) n = std::min(n, mMaxChunk);
  n = std::min(n, mFailAfter - mPos);
  // An empty vector's data() may be null, which memcpy must never get.
  if (n > 0) std::memcpy(buffer, mBytes.data() + mPos, n);
  mPos += n;
  if (numBytesRead) *numBytesRead = int32(n);
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytesWritten) *numBytesWritten = 0;
  if (!buffer || numBytes < 0) return kInvalidArgument;
  const auto* src = static_cast<const std::uint8_t*>(buffer);
  // Grows the stream just when the write passes its end; bytes within the present size are
  // overwritten. A gap left by seeking past the end is filled with zeros.
  if (mBytes.size() < mPos + std::size_t(numBytes)) mBytes.resize(mPos + std::size_t(numBytes));
  if (numBytes > 0) std::memcpy(mBytes.data() + mPos, src, std::size_t(numBytes));
  mPos += std::size_t(numBytes);
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  // Zero serves seeks from the start, and any mode other than the two tested here.
  int64 base = 0;
  if (mode == kIBSeekCur) base = int64(mPos);
  if (mode == kIBSeekEnd) base = int64(mBytes.size());
  const int64 target = base + pos;
  // A target before the start is refused with the position unchanged. One past the end is
  // accepted: reads there give 0 bytes.
  if (target < 0) return kInvalidArgument;
  mPos = std::size_t(target);
  if (result) *result = target;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
  if (!pos) return kInvalidArgument;
  *pos = int64(mPos);
  return kResultOk;
}

tresult PLUGIN_API ParamQueue::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API ParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  if (index < 0 || index >= int32(mPoints.size())) return kInvalidArgument;
  sampleOffset = mPoints[std::size_t(index)].offset;
  value = mPoints[std::size_t(index)].value;
  return kResultOk;
}

// Points keep the order in which they were added and are not sorted by offset, so add them in time
// order.
tresult PLUGIN_API ParamQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  index = int32(mPoints.size());
  mPoints.push_back({sampleOffset, value});
  return kResultOk;
}

tresult PLUGIN_API ParamChanges::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IParameterChanges>(this, iid, obj);
}

IParamValueQueue* PLUGIN_API ParamChanges::getParameterData(int32 index) {
  if (index < 0 || index >= int32(mQueues.size())) return nullptr;
  return mQueues[std::size_t(index)].get();
}

IParamValueQueue* PLUGIN_API ParamChanges::addParameterData(const ParamID& id, int32& index) {
  for (std::size_t i = 0; i < mQueues.size(); ++i) {
    if (mQueues[i]->getParameterId() == id) {
      index = int32(i);
      return mQueues[i].get();
    }
  }
  index = int32(mQueues.size());
  // Each queue is its own heap object, so pointers handed out earlier stay valid when the vector
  // grows.
  mQueues.push_back(std::make_unique<ParamQueue>(id));
  return mQueues.back().get();
}

void ParamChanges::Add(ParamID id, double value, int32 offset) {
  int32 index = 0;
  // The same variable takes the queue's index and then the point's; neither is needed afterwards.
  addParameterData(id, index)->addPoint(offset, value, index);
}

// ---- fixed parameter lists ---------------------------------------------------

tresult PLUGIN_API FixedParamQueue::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API FixedParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  if (index < 0 || index >= mCount) return kInvalidArgument;
  sampleOffset = mOffsets[std::size_t(index)];
  value = mValues[std::size_t(index)];
  return kResultOk;
}

tresult PLUGIN_API FixedParamQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  // A full queue leaves `index` untouched: points 0 to 7 are stored, the ninth is refused.
  if (mCount >= kMaxPoints) return kResultFalse;
  index = mCount++;
  mOffsets[std::size_t(index)] = sampleOffset;
  mValues[std::size_t(index)] = value;
  return kResultOk;
}

tresult PLUGIN_API FixedParamChanges::queryInterface(const TUID iid, void** obj) {
  return QueryOwn<IParameterChanges>(this, iid, obj);
}

IParamValueQueue* PLUGIN_API FixedParamChanges::getParameterData(int32 index) {
  if (index < 0 || index >= mCount) return nullptr;
  return &mQueues[std::size_t(index)];
}

IParamValueQueue* PLUGIN_API FixedParamChanges::addParameterData(const ParamID& id, int32& index) {
  for (int32 i = 0; i < mCount; ++i) {
    if (mQueues[std::size_t(i)].mId == id) {
      index = i;
      return &mQueues[std::size_t(i)];
    }
  }
  // Comes after the search, so a parameter that already has a queue is still found when all 64 are
  // taken.
  if (mCount >= kMaxQueues) return nullptr;
  index = mCount++;
  FixedParamQueue& q = mQueues[std::size_t(index)];
  q.mId = id;
  // Clear() resets just the number of queues, so a reused slot still holds its old points until
  // its count is zeroed here.
  q.mCount = 0;
  return &q;
}

void FixedParamChanges::Add(ParamID id, ParamValue value, int32 offset) {
  int32 index = 0;
  if (IParamValueQueue* q = addParameterData(id, index)) q->addPoint(offset, value, index);
}

void FixedParamChanges::Set(ParamID id, ParamValue value, int32 offset) {
  int32 index = 0;
  // The downcast holds because addParameterData hands out elements of mQueues, which are
  // FixedParamQueue objects.
  if (auto* q = static_cast<FixedParamQueue*>(addParameterData(id, index))) {
    q->mCount = 0;
    q->addPoint(offset, value, index);
  }
}

}  // namespace olvenna::test
