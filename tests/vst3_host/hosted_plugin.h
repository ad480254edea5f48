#pragma once
// The built bundle, loaded as a host of the platform loads it
// (vst3_host/<platform>/module_loader.cpp), and one instance of its class driven
// through the VST3 interfaces only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "vst3_host/host_objects.h"

namespace olvenna::test {

// The two host-side parameter IDs the plug-in promises ("prst", "bpas"),
// written out here rather than taken from the binding under test.
inline constexpr Steinberg::Vst::ParamID kPresetId = 0x70727374;
inline constexpr Steinberg::Vst::ParamID kBypassId = 0x62706173;

// A host string in plain ASCII (the plug-in's strings are ASCII).
inline std::string Narrow(const Steinberg::char16* s) {
  std::string out;
  while (*s) out += char(*s++);
  return out;
}

// The bundle's module file, as the build placed it.
std::string ModulePath();

class LoadedModule {
 public:
  // Loads the module; a failure is a test failure (check Factory()).
  LoadedModule();
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  void* Symbol(const char* name) const;

 private:
  void* mHandle = nullptr;
  Steinberg::IPluginFactory* mFactory = nullptr;
};

// The process-wide module of the test program, loaded on first use.
LoadedModule& Module();

// The class ID of the bundle's only class.
const Steinberg::TUID& PluginClassId();

// One instance: created, initialised with the test host's context and
// given a component handler; terminated and released by the destructor.
class HostedPlugin {
 public:
  explicit HostedPlugin(LoadedModule& module = Module());
  ~HostedPlugin();
  HostedPlugin(const HostedPlugin&) = delete;
  HostedPlugin& operator=(const HostedPlugin&) = delete;

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }
  Steinberg::Vst::IUnitInfo* Units() const { return mUnits; }
  TestComponentHandler& Handler() { return mHandler; }

  // setupProcessing then setActive(true); returns the setup's result.
  Steinberg::tresult Prepare(double rate, int maxBlock, int sampleSize = Steinberg::Vst::kSample64,
                             Steinberg::int32 processMode = Steinberg::Vst::kRealtime);

  // Stereo or mono buffers, 64 or 32 bit. The process data's channel count
  // is the number of vectors given; `changes` may be null.
  Steinberg::tresult Process(std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int nFrames,
                             ParamChanges* changes = nullptr, int offset = 0);
  Steinberg::tresult Process32(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, int nFrames,
                               ParamChanges* changes = nullptr, int offset = 0);
  // The output bus's silence flags of the last Process call.
  Steinberg::uint64 OutputSilence() const { return mOutputSilence; }
  // Parameter changes without audio; what the plug-in reports back goes to
  // `out` when given.
  Steinberg::tresult Flush(ParamChanges& changes, ParamChanges* out = nullptr);
  // One host parameter change, delivered through a flush.
  void SetNormalised(Steinberg::Vst::ParamID id, double value);

  std::vector<std::uint8_t> GetState();
  Steinberg::tresult SetState(const std::vector<std::uint8_t>& bytes);
  // Plain value of a plug-in parameter as the host reads it.
  double Plain(Steinberg::Vst::ParamID id);

  // Terminates and releases now (the destructor then does nothing).
  void Destroy();

 private:
  TestHostApplication mHost;
  TestComponentHandler mHandler;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  Steinberg::Vst::IUnitInfo* mUnits = nullptr;
  bool mActive = false;
  Steinberg::int32 mProcessMode = Steinberg::Vst::kRealtime;  // as set up; every process call says it
  Steinberg::uint64 mOutputSilence = 0;
};

// 46 little-endian doubles and an int32, as the stored state lays them out.
std::vector<std::uint8_t> StateBytes(const std::vector<double>& values, std::int32_t bypass);
// The parameter values of a stored state (as many complete ones as it has).
std::vector<double> StateValues(const std::vector<std::uint8_t>& bytes);

}  // namespace olvenna::test
