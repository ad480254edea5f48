#pragma once
// The VST3 single-component object: audio processor, edit controller and
// unit information in one, around one plug-in object (an IPlugBase) that it
// owns. Every host call is translated into the framework's operations; the
// plug-in never sees a VST3 type.
//
// What the host sees beyond the plug-in's own parameters: a "Preset" program
// change parameter with the program list "Factory Presets" in the "Root
// Unit", a "Bypass" parameter, one main audio input and output bus, and the
// stored state of IPlugBase::SerializeState on both the component and the
// controller side.
//
// Latency and bypass: the reported latency is the plug-in's GetLatency(); a
// change after the host has read it is announced with restartComponent. The
// bypassed signal is the input delayed by that latency (IPlugBase), so
// toggling bypass never moves the audio in time.
//
// Editor: the plug-in's editor (SetEditor) lives as long as this object;
// createView("editor") opens the platform's view on it (vst3_open_view.h). Edits made there reach
// the host's component handler as begin/perform/end edit, on the UI thread.
//
// Threads, as VST3 hosts call: process on the audio thread, everything else
// on the main thread. setupProcessing, setActive and setBusArrangements hold
// the plug-in mutex, taken once per call and handed to the framework's
// set-up and activation (hosts call them while not processing); process only
// tries it, once, and never waits for the main thread: the host's parameter
// changes, a program change, setState and setParamNormalized all publish
// values that the plug-in applies at the start of its callback. Tags of
// framework/thread_contract.h beside each call say the rest.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/iplug_base.h"
#include "framework/channel_bridge.h"
#include "framework/vst3/vst3_host_params.h"
#include "framework/vst3/vst3_open_view.h"
#include "graphics/ieditor.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace olvenna {

class IPlugVST3 final : public Steinberg::Vst::IComponent,
                        public Steinberg::Vst::IAudioProcessor,
                        public Steinberg::Vst::IEditController,
                        public Steinberg::Vst::IUnitInfo,
                        private IPlugHostNotifier,
                        private IPlugEditListener {
 public:
  using tresult = Steinberg::tresult;
  using int32 = Steinberg::int32;
  using uint32 = Steinberg::uint32;
  using TUID = Steinberg::TUID;
  using FUnknown = Steinberg::FUnknown;
  using IBStream = Steinberg::IBStream;
  using TBool = Steinberg::TBool;
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;
  using String128 = Steinberg::Vst::String128;
  using UnitID = Steinberg::Vst::UnitID;
  using ProgramListID = Steinberg::Vst::ProgramListID;
  using SpeakerArrangement = Steinberg::Vst::SpeakerArrangement;

  // [main-thread, allocates] Takes the plug-in; the reference count starts
  // at 1, owned by the caller. Throws std::invalid_argument for a null
  // plug-in.
  explicit IPlugVST3(std::unique_ptr<IPlugBase> plug);
  IPlugVST3(const IPlugVST3&) = delete;
  IPlugVST3& operator=(const IPlugVST3&) = delete;

  // [any-thread]
  IPlugBase& Plug() { return *mPlug; }

  // [main-thread] The editor, built for this plug-in right after it (null:
  // none; createView then returns null and hosts show their own).
  void SetEditor(std::unique_ptr<IEditor> editor) { mEditor = std::move(editor); }
  // [main-thread] For the view: the one view whose window is open (null when
  // none), which host context menus are shown for.
  IVst3OpenView* OpenView() const { return mOpenView; }
  void SetOpenView(IVst3OpenView* view) { mOpenView = view; }

  // ---- FUnknown: [any-thread] ---------------------------------------------
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // ---- IPluginBase (component and controller alike) ------------------------
  // [main-thread & !processing]
  tresult PLUGIN_API initialize(FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // ---- IComponent -----------------------------------------------------------
  // [main-thread]
  tresult PLUGIN_API getControllerClassId(TUID classId) override;
  tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                Steinberg::Vst::BusInfo& bus) override;
  tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                    Steinberg::Vst::RoutingInfo& outInfo) override;
  tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                 TBool state) override;
  // [main-thread & !processing, blocks, allocates, locks] Activation may
  // compute the response for parameters restored meanwhile (or wait for the
  // worker's computation of it).
  tresult PLUGIN_API setActive(TBool state) override;
  // Shared with IEditController: both sides store the same chunk.
  // [main-thread, blocks, allocates, locks] Reads the host's stream, then
  // publishes the state whole; never waits for the audio callback.
  tresult PLUGIN_API setState(IBStream* state) override;
  // [main-thread, blocks, allocates, locks]
  tresult PLUGIN_API getState(IBStream* state) override;

  // ---- IAudioProcessor --------------------------------------------------------
  // [main-thread & !processing, locks]
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts) override;
  // [main-thread]
  tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                                       SpeakerArrangement& arr) override;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  // [any-thread]
  uint32 PLUGIN_API getLatencySamples() override;
  // [main-thread & !processing, blocks, allocates, locks] May compute the
  // response for the new sample rate and block (up to seconds).
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  // [any-thread]
  tresult PLUGIN_API setProcessing(TBool state) override;
  // [audio-thread & processing] Never waits (offline rendering excepted:
  // there a change is computed in the call).
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  // [any-thread]
  uint32 PLUGIN_API getTailSamples() override;

  // ---- IEditController ----------------------------------------------------------
  // [main-thread]
  tresult PLUGIN_API setComponentState(IBStream* state) override;
  int32 PLUGIN_API getParameterCount() override;
  tresult PLUGIN_API getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
  // [main-thread, allocates]
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                           ParamValue& valueNormalized) override;
  // [any-thread]
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  // [main-thread, locks] Publishes the value (a program recalls its preset,
  // published whole); the plug-in applies it at its next callback and the
  // worker computes it when no callback comes.
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  // [main-thread, locks]
  tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  // [main-thread, allocates]
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // ---- IUnitInfo: [main-thread] ---------------------------------------------------
  int32 PLUGIN_API getUnitCount() override;
  tresult PLUGIN_API getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  int32 PLUGIN_API getProgramListCount() override;
  tresult PLUGIN_API getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
  tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex, String128 name) override;
  tresult PLUGIN_API getProgramInfo(ProgramListID listId, int32 programIndex, Steinberg::Vst::CString attributeId,
                                    String128 attributeValue) override;
  tresult PLUGIN_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) override;
  tresult PLUGIN_API getProgramPitchName(ProgramListID listId, int32 programIndex, Steinberg::int16 midiPitch,
                                         String128 name) override;
  UnitID PLUGIN_API getSelectedUnit() override;
  tresult PLUGIN_API selectUnit(UnitID unitId) override;
  tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 busIndex,
                                  int32 channel, UnitID& unitId) override;
  tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

 private:
  // Only release() destroys the object.
  ~IPlugVST3();

  // ---- parameters (iplug_vst3_params.cpp) ----
  bool HasPresetParam() const { return mPlug->NPresets() > 0; }
  Vst3HostParam Lookup(ParamID id) const;
  // Host-side value of "Preset", "Bypass" or a parameter, from the process
  // call; NaN and out-of-range values are refused or limited.
  // Returns true when the value recalled a preset.
  bool ApplyHostValue(ParamID id, ParamValue value);
  // A program change that found a state or preset being published on the
  // main thread: recalled at the next process call (-1: none). Audio thread
  // only.
  int mDeferredProgram = -1;
  // Applies the host's changes; the values a recalled preset set go back to
  // the host through `out` (may be null).
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes, Steinberg::Vst::IParameterChanges* out);

  // ---- audio (iplug_vst3_process.cpp) ----
  // Returns whether the plug-in reported its outputs silent.
  template <typename Sample>
  bool ProcessBuses(const IPlugBase::ProcessScope& scope, int nFrames, Sample** in, int nIn, Sample** out, int nOut);

  // ---- edits from the editor (iplug_vst3_edit.cpp) ----
  void BeginEdit(int index) override;
  void PerformEdit(int index, double normalised) override;
  void EndEdit(int index) override;
  bool RequestContextMenu(int index, int x, int y) override;
  // The host's handler with a reference taken, or null.
  Steinberg::Vst::IComponentHandler* AcquireHandler();

  // ---- host notices ----
  void LatencyChanged() override;
  void NotifyHostIfLatencyStale();

  int BusChannels(Steinberg::Vst::BusDirection dir) const;

  std::unique_ptr<IPlugBase> mPlug;
  std::atomic<uint32> mRefCount{1};
  int mInitCount = 0;

  // Current bus layout: channels of the input and output bus.
  int mInChannels = 0;
  int mOutChannels = 0;
  bool mActive = false;
  // setupProcessing succeeded: buffers and plug-in agree.
  bool mPrepared = false;

  ChannelBridge mBridge;

  std::mutex mHandlerMutex;  // never taken on the audio thread
  Steinberg::Vst::IComponentHandler* mHandler = nullptr;
  // The latency the host was last given; -1 before it asked.
  std::atomic<std::int64_t> mLatencyToldHost{-1};
  std::atomic<bool> mInSetup{false};
  std::atomic<bool> mLatencyNoticePending{false};

  // Declared last: goes first, while the plug-in it shows is still whole.
  std::unique_ptr<IEditor> mEditor;
  IVst3OpenView* mOpenView = nullptr;
};

}  // namespace olvenna
