#pragma once
// The host side of the VST3 interfaces, as small as a test host can make
// them: host application, component handler, memory stream and parameter
// change lists. Each lives on the stack of a test; their reference counts
// are kept only to check that the plug-in releases what it takes.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace olvenna::test {

using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;

// queryInterface of a host object: FUnknown and `Interface` give `self` as
// that interface, with a reference taken; anything else gives none.
template <typename Interface, typename Object>
tresult QueryOwn(Object* self, const Steinberg::TUID iid, void** obj) {
  if (!obj) return Steinberg::kInvalidArgument;
  if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
      Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid)) {
    *obj = static_cast<Interface*>(self);
    self->addRef();
    return Steinberg::kResultOk;
  }
  *obj = nullptr;
  return Steinberg::kNoInterface;
}

// Reference counting for objects the test owns: counts, never deletes.
class HostRefCount {
 public:
  uint32 Add() { return ++mCount; }
  uint32 Release() { return --mCount; }
  uint32 Count() const { return mCount; }

 private:
  std::atomic<uint32> mCount{1};
};

class TestHostApplication final : public Steinberg::Vst::IHostApplication {
 public:
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
  uint32 RefCount() const { return mRefs.Count(); }

 private:
  HostRefCount mRefs;
};

// Records what the plug-in asks of the host.
class TestComponentHandler final : public Steinberg::Vst::IComponentHandler {
 public:
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
  tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override {
    return Steinberg::kResultOk;
  }
  tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
  tresult PLUGIN_API restartComponent(int32 flags) override {
    mRestarts.push_back(flags);
    return Steinberg::kResultOk;
  }
  uint32 RefCount() const { return mRefs.Count(); }

  std::vector<int32> mRestarts;

 private:
  HostRefCount mRefs;
};

// A stream over bytes in memory, with the misbehaviour a project file or a
// host's stream can show: short reads and a failure after some bytes.
class MemoryStream final : public Steinberg::IBStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : mBytes(std::move(bytes)) {}

  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult PLUGIN_API seek(Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override;
  tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  const std::vector<std::uint8_t>& Bytes() const { return mBytes; }
  std::size_t Position() const { return mPos; }

  // At most this many bytes per read call (0: no limit).
  std::size_t mMaxChunk = 0;
  // Reads fail once this many bytes have been read (SIZE_MAX: never).
  std::size_t mFailAfter = SIZE_MAX;

 private:
  HostRefCount mRefs;
  std::vector<std::uint8_t> mBytes;
  std::size_t mPos = 0;
};

// One parameter's queue of points within a block.
class ParamQueue final : public Steinberg::Vst::IParamValueQueue {
 public:
  explicit ParamQueue(Steinberg::Vst::ParamID id) : mId(id) {}
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  int32 PLUGIN_API getPointCount() override { return int32(mPoints.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Steinberg::Vst::ParamValue& value) override;
  tresult PLUGIN_API addPoint(int32 sampleOffset, Steinberg::Vst::ParamValue value, int32& index) override;

 private:
  struct Point {
    int32 offset;
    double value;
  };
  HostRefCount mRefs;
  Steinberg::Vst::ParamID mId;
  std::vector<Point> mPoints;
};

// The changes of one process call.
class ParamChanges final : public Steinberg::Vst::IParameterChanges {
 public:
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.Add(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(); }
  int32 PLUGIN_API getParameterCount() override { return int32(mQueues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                int32& index) override;

  // Appends a point for `id` at `offset`.
  void Add(Steinberg::Vst::ParamID id, double value, int32 offset = 0);

 private:
  HostRefCount mRefs;
  std::vector<std::unique_ptr<ParamQueue>> mQueues;
};

// The same lists in fixed storage, for hosts whose own side must not
// allocate inside the process call either (fuzz targets, the soak).
class FixedParamQueue final : public Steinberg::Vst::IParamValueQueue {
 public:
  static constexpr int kMaxPoints = 8;
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  int32 PLUGIN_API getPointCount() override { return mCount; }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Steinberg::Vst::ParamValue& value) override;
  // Refused (kResultFalse) once the queue is full, as a host's would be.
  tresult PLUGIN_API addPoint(int32 sampleOffset, Steinberg::Vst::ParamValue value, int32& index) override;

  Steinberg::Vst::ParamID mId = 0;
  int32 mCount = 0;
  std::array<int32, kMaxPoints> mOffsets{};
  std::array<Steinberg::Vst::ParamValue, kMaxPoints> mValues{};
};

class FixedParamChanges final : public Steinberg::Vst::IParameterChanges {
 public:
  static constexpr int kMaxQueues = 64;
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  int32 PLUGIN_API getParameterCount() override { return mCount; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                int32& index) override;

  void Clear() { mCount = 0; }
  // Appends a point (dropped when the lists are full, as a host would).
  void Add(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, int32 offset);
  // Makes this the parameter's only point in the call (the latest value wins).
  void Set(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, int32 offset);

 private:
  int32 mCount = 0;
  std::array<FixedParamQueue, kMaxQueues> mQueues{};
};

}  // namespace olvenna::test
