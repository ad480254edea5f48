#pragma once
// One instance of an LV2 plug-in of the bundle around one plug-in object
// (an IPlugBase) that it owns: the host's calls translated into the
// framework's, as the VST3 binding does.
//
// - instantiate gives the sample rate; the block the plug-in is set up for
//   is the host's nominal block length (options, bufsz:nominalBlockLength),
//   else its maximum (bufsz:maxBlockLength), else kDefaultBlock. Any run()
//   length is served, longer ones in slices of that block.
// - activate is the processing set-up and activation (which may compute the
//   response: up to seconds) for the values of the ports as they are then;
//   deactivate is the end of processing.
// - Control ports are read at every run(): a port whose value changed since
//   the last run() is set as the host's automation is (published, applied
//   by the plug-in at the start of its callback). The "enabled" port is the
//   bypass; the latency port gets the plug-in's latency in every run(); the
//   "freewheel" port is the offline rendering of a bounce (a change is then
//   computed in the run() that brings it, so that lv2file and an export
//   sound as `olvenna render` does).
// - State: the plug-in's stored state as one atom:Chunk under the state
//   key. A restored state is applied whole; port values that change after
//   it override the values they carry, ports that stay as they were do not
//   (the newest wins, value by value, never half of one). Restored between
//   activation and the first run(), its response is computed in restore().
//
// Threads, as LV2 classes them (tags: framework/thread_contract.h): the
// instantiation class (construction, activate, deactivate, restore,
// destruction) is [main-thread & !processing]; connect_port and run are
// [audio-thread & processing] and never wait or allocate; save is
// [any-thread, allocates, locks] and may run beside run().

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include "framework/channel_bridge.h"
#include "framework/iplug_base.h"
#include "framework/lv2/lv2_port_map.h"

namespace olvenna {

class Lv2Plugin {
 public:
  // The block a plug-in is set up for when the host names none.
  static constexpr int kDefaultBlock = 512;

  // [main-thread & !processing, allocates] Throws std::invalid_argument for
  // a sample rate the plug-in does not take.
  Lv2Plugin(std::unique_ptr<IPlugBase> plug, int channels, std::string stateKey, double sampleRate,
            const LV2_Feature* const* features);
  // [main-thread & !processing, blocks]
  ~Lv2Plugin();
  Lv2Plugin(const Lv2Plugin&) = delete;
  Lv2Plugin& operator=(const Lv2Plugin&) = delete;

  // [any-thread] The plug-in behind an instance handle of this binding;
  // null for any other handle.
  static Lv2Plugin* FromHandle(void* handle);

  // [audio-thread & processing]
  void ConnectPort(std::uint32_t port, void* data);
  void Run(std::uint32_t nFrames);
  // [main-thread & !processing, blocks, allocates, locks] Never throws: a
  // set-up that fails keeps the previous one (or silence, before the first).
  void Activate();
  void Deactivate();
  // [any-thread, allocates, locks]
  LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle);
  // [main-thread & !processing, allocates, locks]
  LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

  // [any-thread]
  IPlugBase& Plug() { return *mPlug; }
  const Lv2PortMap& Ports() const { return mPorts; }
  int BlockSize() const { return mBlock; }
  // [main-thread] One UI at a time shows this instance's own responses:
  // the first to claim it; the others compute theirs.
  bool ClaimDisplay() { return !mDisplayClaimed.exchange(true); }
  void ReleaseDisplay() { mDisplayClaimed.store(false); }

 private:
  void ReadControlPorts();
  void Silence(std::uint32_t nFrames);

  const std::uint64_t mTag;  // tells our handles from others'
  std::unique_ptr<IPlugBase> mPlug;
  Lv2PortMap mPorts;
  std::string mStateKey;
  double mSampleRate;
  int mBlock = kDefaultBlock;
  std::uint32_t mStateKeyUrid = 0;  // 0: the host gave no map
  std::uint32_t mChunkUrid = 0;

  // Connected by the host (audio thread).
  std::vector<float*> mAudioIn;
  std::vector<float*> mAudioOut;
  const float* mEnabled = nullptr;
  float* mLatency = nullptr;
  const float* mFreewheel = nullptr;
  std::vector<const float*> mControls;
  // The value each control port had at the last run(); NaN before the first.
  std::vector<float> mLastControl;
  float mLastEnabled;

  ChannelBridge mBridge;
  bool mPrepared = false;
  // Audio ran since the last activation (restore then leaves the
  // computation to the worker).
  std::atomic<bool> mRunSinceActivation{false};
  std::atomic<bool> mDisplayClaimed{false};
};

}  // namespace olvenna
