#pragma once
// The host side of the soak program: the queue that carries the main thread's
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
#include "framework/vst3/vst3_host_params.h"
#include "vst3_host/host_objects.h"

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


// Parameter lists in fixed storage (the audio thread fills them) and a
// memory stream for reading and restoring state: our test hosts' own.
using test::FixedParamChanges;
using test::MemoryStream;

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
