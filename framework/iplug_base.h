#pragma once
// The plug-in object as the host binding sees it, without any host API: the
// parameters, presets, stored state, bypass, latency, sample rate and block
// size, the plug-in mutex and the hooks a plug-in overrides. A host binding
// (VST3) owns one and forwards the host's calls to the public operations
// below; the plug-in derives from this class.
//
// Threads (tags: framework/thread_contract.h). The audio callback never
// waits for another thread:
// - Values travel as published values (PublishedValues): a parameter set
//   from any thread is stored and marked; a state or a preset is published
//   whole. The callback applies what was published at its start, by calling
//   HandleParamChange for each marked parameter in index order with a set
//   of values that holds no half of a state or preset. A state published
//   while the callback reads is applied at the next callback. Main-thread
//   publishers (state restore, preset recall) take turns; a program change
//   on the audio thread only tries (TryRestorePreset).
// - Only the processing set-up and activation exclude the callback: they
//   hold the plug-in mutex, which the callback only tries (once per call,
//   ProcessScope); hosts never overlap them with processing, and should one
//   do so, that block is silence rather than a wait. They apply what was
//   published first, so a restored state is heard from the first block. A
//   binding that does work of its own around them takes the mutex once
//   (IPlugLock) and hands the lock to the calls that need it held.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/bypass_delay.h"
#include "framework/channel_io.h"
#include "framework/iparam.h"
#include "framework/iplug_edit.h"
#include "framework/published_values.h"
#include "framework/thread_contract.h"

namespace olvenna {

class IPlugLock;

// What a host binding wants to hear from the plug-in as it happens. Called
// on the thread of the call that caused it, possibly with the plug-in mutex
// held, so an implementation must only take note and tell the host later.
class IPlugHostNotifier {
 public:
  // [main-thread & !processing or construction] GetLatency() has a new value.
  virtual void LatencyChanged() = 0;

 protected:
  ~IPlugHostNotifier() = default;
};

// What a plug-in tells the framework about itself at construction.
struct IPlugConfig {
  int mParamCount = 0;
  std::string_view mChannelIO = "2-2";  // "in-out" pairs, e.g. "1-1 2-2"
  int mPresetCount = 0;
  std::string_view mEffectName;
  std::string_view mProductName;
  std::string_view mManufacturer;
  int mVersion = 0;  // 0xMMMMmmbb: major in the upper 16 bits, minor, bug fix
  std::uint32_t mUniqueId = 0;
  std::uint32_t mManufacturerId = 0;
  int mLatency = 0;  // samples
};

class IPlugBase {
 public:
  // [construction, allocates] Throws std::invalid_argument for a negative
  // count or a channel configuration that does not parse or is empty. Every
  // parameter starts as an unnamed double 0..1 until the plug-in initialises
  // it; every preset slot starts empty.
  explicit IPlugBase(const IPlugConfig& config);
  // [main-thread & !processing, allocates] Hooks are not called from here.
  virtual ~IPlugBase();
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- identity (fixed at construction) ----------------------------------
  // [any-thread]
  const std::string& GetEffectName() const { return mEffectName; }
  const std::string& GetProductName() const { return mProductName; }
  const std::string& GetManufacturer() const { return mManufacturer; }
  int GetVersion() const { return mVersion; }
  std::uint32_t GetUniqueId() const { return mUniqueId; }
  std::uint32_t GetManufacturerId() const { return mManufacturerId; }
  // [any-thread, allocates] "major.minor.bugfix", e.g. 0x00010000 → "1.0.0".
  std::string GetVersionString() const;

  // ---- channel configuration ---------------------------------------------
  // [any-thread]
  std::span<const ChannelIO> GetChannelIOs() const { return mChannelIOs; }
  bool IsChannelIOAllowed(int nIn, int nOut) const;
  // The largest counts of any configuration: ProcessAudio always receives
  // this many valid input and output channels (the binding backs channels
  // the host leaves unconnected with its own buffers).
  int NInChannels() const { return mNInChannels; }
  int NOutChannels() const { return mNOutChannels; }

  // ---- parameters ----------------------------------------------------------
  // [any-thread] Null outside 0..NParams()−1. Reading a value is safe
  // anywhere (it is the latest published one, which the callback may not
  // have applied yet); changing one from outside the plug-in should go
  // through the Set* calls below so that the hook follows.
  int NParams() const { return static_cast<int>(mParams.size()); }
  IParam* GetParam(int index);
  const IParam* GetParam(int index) const;

  // [any-thread] Host automation (from the process call or the controller)
  // or an editor edit: u is limited to [0, 1] and mapped to the parameter's
  // range, the value is published and OnParamRefreshed(index) is called on
  // this thread; the callback applies it at its start (HandleParamChange).
  // A NaN or an index outside the range does nothing. Returns whether the
  // value was set.
  bool SetParameterFromNormalised(int index, double normalised);
  // [any-thread] The same with a real value, limited to the range; a NaN or
  // infinite value or a bad index does nothing.
  bool SetParameterValue(int index, double value);

  // ---- presets ---------------------------------------------------------------
  // [construction, allocates] Makes the first slot not yet made into a
  // preset with this name and one value per parameter in index order. The
  // value for an int or bool parameter is read as an integer (a fraction is
  // truncated toward zero), for a double parameter as a double; all are kept
  // as doubles. Returns false when every slot is taken. Throws
  // std::invalid_argument unless there is exactly one value per parameter.
  template <typename... Values>
  requires(std::is_arithmetic_v<Values>&&...) bool MakePreset(std::string_view name, Values... values) {
    const std::array<double, sizeof...(Values)> list{static_cast<double>(values)...};
    return MakePreset(name, std::span<const double>(list));
  }
  bool MakePreset(std::string_view name, std::span<const double> values);
  // [construction, allocates] Every slot among the first `count` that is not
  // yet made becomes a preset with this name holding the current values.
  // Returns the number of presets made.
  int MakeDefaultPresets(std::string_view name, int count);

  // [main-thread, locks] Recalls a made preset with the rules of
  // UnserializeState (values limited to their ranges, NaN or infinite values
  // not applied), published whole with every parameter marked, remembers the
  // preset as current and calls OnParamsRefreshed(). An index outside the
  // slots or a slot not made does nothing and returns false.
  bool RestorePreset(int index);
  // [audio-thread & processing] The same for a program change inside the
  // host's process call. Never waits: while a main thread publishes a state
  // or preset it does nothing and says kBusy (try again at the next call).
  enum class Recall { kDone, kRefused, kBusy };
  Recall TryRestorePreset(int index);

  // [any-thread] Presets are made while the plug-in is built and do not
  // change afterwards.
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  bool IsPresetMade(int index) const;
  // Empty for a bad index or a slot not made.
  std::string_view GetPresetName(int index) const;
  // [any-thread] The last preset recalled; 0 until then.
  int GetCurrentPresetIdx() const { return mCurrentPreset.load(std::memory_order_relaxed); }

  // ---- stored state ----------------------------------------------------------
  // The state is NParams() little-endian doubles (the current values in real
  // units, in index order) followed by a little-endian int32 bypass flag.
  // [any-thread]
  std::size_t StateSize() const { return mParams.size() * 8 + 4; }

  // [any-thread, allocates, locks] Appends the parameter values only
  // (NParams() · 8 bytes), the layout of a preset. Never mixes the values of
  // a state or preset being published meanwhile with the ones before it: it
  // reads again until no publication overlapped.
  void SerializeParams(std::vector<std::uint8_t>& out) const;
  // [any-thread, allocates, locks] Appends the whole state. Always succeeds.
  bool SerializeState(std::vector<std::uint8_t>& out) const;
  // [any-thread] One try at every current value, into `values` (NParams()
  // of them): false, with `values` undefined, when a state or preset was
  // being published meanwhile.
  bool TryReadValues(std::span<double> values) const;
  // [main-thread, locks] Restores a state written by SerializeState, as a
  // whole: each parameter whose 8 bytes are completely present takes the
  // stored value limited to its range; a stored NaN or infinity, or a value
  // that is not completely present, leaves the parameter as it was. Every
  // parameter is marked, so HandleParamChange follows for each, in order. If
  // the 4 bypass bytes follow the values, the bypass flag is set from them
  // and the result is true; otherwise bypass is left alone and the result is
  // false (the parameters stay applied). Bytes after the flag are ignored.
  // OnParamsRefreshed() is called in both cases.
  bool UnserializeState(const std::uint8_t* data, std::size_t size);

  // ---- bypass and latency ------------------------------------------------------
  // [any-thread]
  bool IsBypassed() const { return mBypass.load(std::memory_order_relaxed); }
  void SetBypass(bool bypass) { mBypass.store(bypass, std::memory_order_relaxed); }
  int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
  // [main-thread & !processing or construction] A negative latency counts
  // as 0. Calls OnLatencyChanged() when the value changes, so that the
  // binding can tell the host.
  void SetLatency(int samples);

  // ---- processing set-up -------------------------------------------------------
  // [any-thread] 0 until the host has announced its set-up.
  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  // [main-thread & !processing] For the binding; negative or NaN values
  // count as 0.
  void SetSampleRate(double sampleRate);
  void SetBlockSize(int blockSize);
  // The set-ups the framework accepts: every rate an audio interface offers
  // and every largest block hosts use. Anything else is refused, since the
  // work of a set-up grows with the rate and the block.
  static constexpr double kMinSampleRate = 8000.0;
  static constexpr double kMaxSampleRate = 768000.0;
  static constexpr int kMaxBlockSize = 65536;
  // [any-thread]
  static bool IsSupportedSetup(double sampleRate, int blockSize) {
    return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate && blockSize >= 1 &&
           blockSize <= kMaxBlockSize;
  }
  // [any-thread] The latency the plug-in will report once set up with this
  // largest block, so that a binding can size its own buffers before the
  // set-up.
  virtual int LatencyForBlockSize(int blockSize) const { return GetLatency(); }

  // [main-thread & !processing, blocks, allocates, locks] The host's
  // processing set-up: refuses (false, nothing changed) a set-up outside
  // IsSupportedSetup; otherwise, with the plug-in mutex held, applies what
  // was published, stores the sample rate and the largest block size and
  // calls HandleReset() (which may compute an impulse response: up to
  // seconds). If the reset throws (out of memory), the previous values are
  // restored and the exception propagates; the plug-in then still runs its
  // previous configuration. The bypass flag is the user's and stays as it
  // is. The first form takes the mutex itself; the second runs under the
  // caller's lock of this plug-in.
  bool PrepareToProcess(double sampleRate, int blockSize);
  bool PrepareToProcess(const IPlugLock& held, double sampleRate, int blockSize);
  // [main-thread & !processing, blocks, allocates, locks] The host starts
  // (true) or stops (false) processing: with the plug-in mutex held (taken
  // here, or the caller's lock of this plug-in), applies what was published
  // and calls HandleActivate() (which may compute).
  void Activate(bool active);
  void Activate(const IPlugLock& held, bool active);
  // [main-thread & !processing or audio-thread & processing] Offline
  // rendering (a bounce): the host waits for every block, so the plug-in may
  // do slow work in the callback to be exact. A VST3 host says so at its
  // set-up; an LV2 host on a port, which the binding reads before each block.
  void SetOfflineRendering(bool offline) { mOffline.store(offline, std::memory_order_relaxed); }
  // [any-thread]
  bool IsOfflineRendering() const { return mOffline.load(std::memory_order_relaxed); }

  // The callback's hold on the plug-in for one process call: one try of the
  // plug-in mutex, never a wait. Empty while the set-up or activation holds
  // the mutex; the call then outputs silence.
  class ProcessScope {
   public:
    // [audio-thread & processing]
    explicit ProcessScope(const IPlugBase& plug) : mLock(plug.mMutex, std::try_to_lock) {}
    explicit operator bool() const { return mLock.owns_lock(); }

   private:
    std::unique_lock<std::recursive_mutex> mLock;
  };
  // [audio-thread & processing] One block of audio, NInChannels() inputs
  // and NOutChannels() outputs. First applies what was published
  // (HandleParamChange), then: while bypassed, the outputs are the inputs
  // delayed by the reported latency (outputs without an input are zeroed)
  // and the plug-in is not called, so switching bypass never moves the audio
  // in time; otherwise ProcessAudio runs. In and out may be the same
  // buffers. Without the scope (set-up or activation running) the outputs
  // are silence.
  void ProcessBlock(const ProcessScope& scope, double** inputs, double** outputs, int nFrames);
  // [audio-thread & processing] The same, taking the scope itself.
  void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // [audio-thread & processing] Whether the outputs of the last processed
  // call were all zero, as the plug-in knows without looking at them.
  bool LastOutputSilent() const { return mOutputSilent; }

  // ---- host binding ------------------------------------------------------------
  // [main-thread] The binding that relays latency changes to the host; null
  // detaches it. Not owned; it must outlive its registration.
  void SetHostNotifier(IPlugHostNotifier* notifier) { mHostNotifier.store(notifier, std::memory_order_release); }
  // [any-thread] Samples of output that still follow once the input has
  // fallen silent, at the current set-up; 0 unless the plug-in says more.
  virtual std::int64_t GetTailSamples() const { return 0; }

  // ---- edits from the editor ---------------------------------------------------
  // One edit gesture of the editor: Begin at mouse down, SetParameterFromGUI
  // for every new value, End at mouse up. Each call goes to the registered
  // edit listener (the host binding), if any, with no lock held: the host
  // may call back into the plug-in.
  // [main-thread] The binding's listener; null detaches it. Not owned; it
  // must outlive its registration.
  void SetEditListener(IPlugEditListener* listener) { mEditListener.store(listener, std::memory_order_release); }
  // [main-thread]
  void BeginInformHostOfParamChange(int index);
  // [main-thread] Sets the parameter as SetParameterFromNormalised does
  // (limited, rounded for whole-number parameters, published), then tells
  // the listener the value the parameter now holds. Returns whether the
  // value was set.
  bool SetParameterFromGUI(int index, double normalised);
  // [main-thread]
  void EndInformHostOfParamChange(int index);
  // [main-thread] Asks the host to show its menu for a parameter at window
  // point (x, y); false without a listener or when the host shows none.
  bool RequestHostContextMenu(int index, int x, int y);

 private:
  std::atomic<IPlugEditListener*> mEditListener{nullptr};

 public:
  // ---- plug-in mutex -------------------------------------------------------------
  // [any-thread] Recursive. Held by the processing set-up and activation
  // (and by bindings around their own set-up work); the callback only tries
  // it (ProcessScope). Nothing else takes it.
  std::recursive_mutex& Mutex() const { return mMutex; }

 protected:
  // The hooks a plug-in overrides.
  // [main-thread & !processing] After the host announced sample rate and
  // block size (PrepareToProcess), with the plug-in mutex held and what was
  // published applied. May block and allocate.
  virtual void HandleReset() {}
  // [audio-thread & processing or main-thread & !processing] Parameter
  // `index` now has `value` (its published value, from a set that holds no
  // half of a state or preset). Called at the start of the callback, and by
  // set-up and activation (plug-in mutex held), once per marked parameter in
  // index order. Must be real-time safe.
  virtual void HandleParamChange(int index, double value) {}
  // [audio-thread & processing] NInChannels() inputs, NOutChannels()
  // outputs, nFrames ≤ GetBlockSize(). The default passes the inputs through
  // and zeroes outputs without input.
  virtual void ProcessAudio(double** inputs, double** outputs, int nFrames);
  // [main-thread & !processing] When the host starts or stops processing
  // (Activate), with the plug-in mutex held and what was published applied.
  virtual void HandleActivate(bool active) {}
  // [audio-thread & processing] For ProcessAudio: the outputs of this call
  // are all zero.
  void SetOutputSilent(bool silent) { mOutputSilent = silent; }

  // [audio-thread & processing or main-thread & !processing] Calls
  // HandleParamChange for every parameter marked since the last call, with
  // one consistent set of values. Returns false, leaving the marks for the
  // next call, when a state or preset was being published meanwhile. The
  // main thread calls it with the plug-in mutex held.
  bool TryApplyPublished();
  // [main-thread & !processing, locks] The same, trying until it succeeds
  // (a publication takes microseconds); plug-in mutex held.
  void ApplyPublished();

  // Notifications for the editor and the binding (default: nothing).
  // [any-thread] One parameter was set from outside the editor, on the
  // thread that set it (the audio thread for host automation): an override
  // must be real-time safe and only take note, e.g. mark controls for the
  // next redraw.
  virtual void OnParamRefreshed(int index) {}
  // [main-thread or audio-thread & processing] Every parameter may have
  // changed (state restore, preset recall); real-time safe as above.
  virtual void OnParamsRefreshed() {}
  // [main-thread & !processing or construction] From SetLatency.
  virtual void OnLatencyChanged() {}

 private:
  struct Preset {
    bool mMade = false;
    std::string mName;
    std::vector<std::uint8_t> mChunk;  // the layout of SerializeParams
  };

  // Publishes a stored set of values as a whole: every parameter whose 8
  // bytes are complete takes its value, every parameter is marked.
  void PublishStoredValues(PublishedValues::SetPublisher& publisher, const std::uint8_t* data, std::size_t size);
  void RecallPreset(PublishedValues::SetPublisher& publisher, int index);

  std::string mEffectName;
  std::string mProductName;
  std::string mManufacturer;
  int mVersion;
  std::uint32_t mUniqueId;
  std::uint32_t mManufacturerId;
  std::vector<ChannelIO> mChannelIOs;
  int mNInChannels = 0;
  int mNOutChannels = 0;

  std::vector<IParam> mParams;  // sized once: mValues holds on to it
  PublishedValues mValues;
  std::vector<Preset> mPresets;
  std::atomic<int> mCurrentPreset{0};

  std::atomic<bool> mBypass{false};
  BypassDelay mBypassDelay;  // sized by PrepareToProcess, fed by every block
  std::atomic<bool> mOffline{false};
  bool mOutputSilent = false;  // audio thread only
  std::atomic<int> mLatency{0};
  std::atomic<double> mSampleRate{0.0};
  std::atomic<int> mBlockSize{0};
  std::atomic<IPlugHostNotifier*> mHostNotifier{nullptr};

  mutable std::recursive_mutex mMutex;
};

// [main-thread & !processing, locks] Holds the plug-in mutex for its
// lifetime: what the processing set-up and activation do. A binding takes
// one per host call and passes it to the calls it makes under it.
class IPlugLock {
 public:
  explicit IPlugLock(const IPlugBase& plug) : mLock(plug.Mutex()) {}
  IPlugLock(const IPlugLock&) = delete;
  IPlugLock& operator=(const IPlugLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> mLock;
};

}  // namespace olvenna
