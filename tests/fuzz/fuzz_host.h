#pragma once
// The host side of the fuzz targets: one plug-in instance per process,
// driven through its VST3 interfaces only, brought back to the same start
// before every input so that an input replays the same calls, plus the
// checks every target makes after a process call (no allocation inside it,
// every output sample finite unless bypassed, whatever the input).
//
// The VST3 binding and the plug-in are linked in statically: the interfaces
// are the ones the bundle exports, without a dlopen per process.

#include <array>
#include <cstdint>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "framework/vst3/vst3_host_params.h"
#include "vst3_host/host_objects.h"

namespace olvenna {
class Olvenna;
class IPlugVST3;
}  // namespace olvenna

namespace olvenna::fuzz {

using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;


// A reported fault: prints and aborts, which the fuzzer and the replay both
// take as a crash of the input.
[[noreturn]] void Fail(const char* what, double detail = 0.0);

// A host's parameter lists of one process call, in fixed storage: the
// host's side must not allocate inside the call either.
using test::FixedParamChanges;
using test::FixedParamQueue;

class CountingHandler final : public Steinberg::Vst::IComponentHandler {
 public:
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API beginEdit(ParamID) override { return Steinberg::kResultOk; }
  tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return Steinberg::kResultOk; }
  tresult PLUGIN_API endEdit(ParamID) override { return Steinberg::kResultOk; }
  tresult PLUGIN_API restartComponent(int32) override {
    ++mRestarts;
    return Steinberg::kResultOk;
  }
  int mRestarts = 0;
};

// The set-up an input starts from. A response computation dominates the
// cost of an input and grows with the rate: the baseline rate is low.
struct Baseline {
  double rate = 8000.0;
  int32 maxBlock = 128;
};

class FuzzHost {
 public:
  // Largest number of frames and channels the host's buffers hold.
  static constexpr int kMaxFrames = 8192;
  static constexpr int kMaxChannels = 4;

  // The process-wide host; its instance is created on first use with this
  // baseline (later calls ignore the argument).
  static FuzzHost& Get(const Baseline& baseline);

  // Brings the instance back to the baseline: default state, stereo buses,
  // set up but not active (the default response is computed when the input
  // activates it); a fresh instance, neither set up nor active, when asked.
  void StartInput(bool freshInstance);

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }
  Steinberg::Vst::IUnitInfo* Units() const { return mUnits; }
  Olvenna& Plug() const { return *mPlug; }
  CountingHandler& Handler() { return mHandler; }
  Steinberg::Vst::IHostApplication* HostContext() { return &mHostApp; }

  // One process call as the host made it, checked: no heap allocation on
  // this thread during the call (unless the plug-in renders offline, where
  // a response may be computed in the call), and, unless bypassed (the
  // host's input passes as it is), every sample of every output channel the
  // host passed finite, whatever the input.
  tresult Process(Steinberg::Vst::ProcessData& data);
  // A plain stereo call on the host's buffers (at most kMaxFrames frames).
  tresult ProcessStereo(int32 frames, bool is64, Steinberg::Vst::IParameterChanges* changes = nullptr);

  // The host's audio buffers, filled by FillInputs.
  double* In64(int c) { return mIn64[std::size_t(c)].data(); }
  float* In32(int c) { return mIn32[std::size_t(c)].data(); }
  double* Out64(int c) { return mOut64[std::size_t(c)].data(); }
  float* Out32(int c) { return mOut32[std::size_t(c)].data(); }
  // Noise of amplitude at most 1 from `seed`; for half the seeds (the top
  // bit set), with NaN, infinities or huge finite samples now and then, all
  // subnormal, or all one bad value. Outputs get a finite stale value.
  void FillInputs(std::uint32_t seed, int frames);

  // The state the instance starts with.
  const std::vector<std::uint8_t>& DefaultState() const { return mDefaultState; }

 private:
  explicit FuzzHost(const Baseline& baseline);
  void Create();
  void Destroy();

  Baseline mBaseline;
  test::TestHostApplication mHostApp;
  CountingHandler mHandler;
  IPlugVST3* mObject = nullptr;
  Olvenna* mPlug = nullptr;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  Steinberg::Vst::IUnitInfo* mUnits = nullptr;
  std::vector<std::uint8_t> mDefaultState;
  bool mSetUp = false;  // the baseline set-up was made on this instance

  std::array<std::vector<double>, kMaxChannels> mIn64, mOut64;
  std::array<std::vector<float>, kMaxChannels> mIn32, mOut32;
};

}  // namespace olvenna::fuzz
