#pragma once
// The host side of the soak program: the few VST3 host objects it needs
// (parameter lists and a memory stream, fixed storage where the audio
// thread touches them), the queue that carries the main thread's
// automation to an audio thread, and one plug-in instance as a host holds
// it.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace olvenna {
class Olvenna;
class IPlugVST3;
}  // namespace olvenna

namespace olvenna::soak {

using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

inline constexpr ParamID kPresetId = 0x70727374;  // "prst"
inline constexpr ParamID kBypassId = 0x62706173;  // "bpas"

// One process call's parameter changes, one point per parameter.
class FixedParamChanges final : public Steinberg::Vst::IParameterChanges {
 public:
  static constexpr int kMaxQueues = 64;
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  int32 PLUGIN_API getParameterCount() override { return mCount; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override;
  void Clear() { mCount = 0; }
  // Sets the parameter's point (a later value for the same one replaces it).
  void Set(ParamID id, ParamValue value, int32 offset);

 private:
  class Queue final : public Steinberg::Vst::IParamValueQueue {
   public:
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    ParamID PLUGIN_API getParameterId() override { return mId; }
    int32 PLUGIN_API getPointCount() override { return mHasPoint ? 1 : 0; }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
    tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) override;
    ParamID mId = 0;
    bool mHasPoint = false;
    int32 mOffset = 0;
    ParamValue mValue = 0.0;
  };
  int32 mCount = 0;
  std::array<Queue, kMaxQueues> mQueues{};
};

// A stream over bytes in memory, for reading and restoring state.
class MemoryStream final : public Steinberg::IBStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : mBytes(std::move(bytes)) {}
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult PLUGIN_API seek(Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override;
  tresult PLUGIN_API tell(Steinberg::int64* pos) override;
  const std::vector<std::uint8_t>& Bytes() const { return mBytes; }

 private:
  std::vector<std::uint8_t> mBytes;
  std::size_t mPos = 0;
};

// Automation from the main thread to one audio thread: a single-producer,
// single-consumer ring that never blocks either side (a full ring drops the
// point, as a host under load thins its automation).
class AutomationRing {
 public:
  struct Point {
    ParamID id;
    ParamValue value;
  };
  bool Push(Point p);
  bool Pop(Point& p);

 private:
  static constexpr std::size_t kSize = 1024;
  std::array<Point, kSize> mPoints{};
  std::atomic<std::size_t> mHead{0};  // written by the producer
  std::atomic<std::size_t> mTail{0};  // written by the consumer
};

// One instance as a host holds it: the plug-in object behind its VST3
// interfaces, set up for real-time processing and active.
class Instance {
 public:
  Instance(double rate, int32 block);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Olvenna& Plug() const { return *mPlug; }

  std::vector<std::uint8_t> GetState();
  tresult SetState(const std::vector<std::uint8_t>& bytes);
  // One stereo process call of 64-bit audio.
  tresult Process(double* const in[2], double* const out[2], int32 frames,
                  Steinberg::Vst::IParameterChanges* changes);

 private:
  IPlugVST3* mObject = nullptr;
  Olvenna* mPlug = nullptr;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
};

}  // namespace olvenna::soak
