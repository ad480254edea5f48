#include "framework/lv2/lv2_plugin.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include "framework/lv2/lv2_features.h"

namespace olvenna {

namespace {

constexpr std::uint64_t kLv2PluginTag = 0x4F6C764C56325069;  // "OlvLV2Pi"
constexpr float kNotYet = std::numeric_limits<float>::quiet_NaN();

// The block to set up for: what the host will mostly send, which is also
// the block the reported latency (and any re-blocking) is measured in.
int BlockFromOptions(const Lv2Features& features) {
  std::optional<double> block = features.Number(LV2_BUF_SIZE__nominalBlockLength);
  if (!block || !(*block >= 1.0)) block = features.Number(LV2_BUF_SIZE__maxBlockLength);
  if (!block || !(*block >= 1.0)) return Lv2Plugin::kDefaultBlock;
  return int(std::min(*block, double(IPlugBase::kMaxBlockSize)));
}

}  // namespace

Lv2Plugin::Lv2Plugin(std::unique_ptr<IPlugBase> plug, int channels, std::string stateKey, double sampleRate,
                     const LV2_Feature* const* features)
    : mTag(kLv2PluginTag),
      mPlug(std::move(plug)),
      mPorts(*mPlug, channels),
      mStateKey(std::move(stateKey)),
      mSampleRate(sampleRate),
      mAudioIn(std::size_t(channels), nullptr),
      mAudioOut(std::size_t(channels), nullptr),
      mControls(mPorts.Controls().size(), nullptr),
      mLastControl(mPorts.Controls().size(), kNotYet),
      mLastEnabled(kNotYet) {
  if (!mPlug->IsChannelIOAllowed(channels, channels))
    throw std::invalid_argument("the plug-in has no configuration for this channel count");
  const Lv2Features host(features);
  mBlock = BlockFromOptions(host);
  if (!IPlugBase::IsSupportedSetup(mSampleRate, mBlock)) throw std::invalid_argument("unsupported sample rate");
  if (const LV2_URID_Map* map = host.Map(); map && map->map) {
    mStateKeyUrid = map->map(map->handle, mStateKey.c_str());
    mChunkUrid = map->map(map->handle, LV2_ATOM__Chunk);
  }
}

Lv2Plugin::~Lv2Plugin() = default;

Lv2Plugin* Lv2Plugin::FromHandle(void* handle) {
  auto* plugin = static_cast<Lv2Plugin*>(handle);
  return plugin && plugin->mTag == kLv2PluginTag ? plugin : nullptr;
}

void Lv2Plugin::ConnectPort(std::uint32_t port, void* data) {
  auto* samples = static_cast<float*>(data);
  const int channels = mPorts.Channels();
  if (port < mPorts.AudioOut(0)) {
    mAudioIn[port] = samples;
  } else if (port < mPorts.EnabledPort()) {
    mAudioOut[port - std::uint32_t(channels)] = samples;
  } else if (port == mPorts.EnabledPort()) {
    mEnabled = samples;
  } else if (port == mPorts.LatencyPort()) {
    mLatency = samples;
  } else if (port == mPorts.FreewheelPort()) {
    mFreewheel = samples;
  } else if (const int k = mPorts.ControlOfPort(port); k >= 0) {
    mControls[std::size_t(k)] = samples;
  }
}

// ---- set-up ---------------------------------------------------------------------

void Lv2Plugin::Activate() {
  try {
    IPlugLock lock(*mPlug);
    // Ports the host set before activating (a project's values, a preset)
    // are part of what the set-up computes: heard from the first block.
    ReadControlPorts();
    // Built aside: a set-up that fails leaves the previous one working.
    ChannelBridge bridge;
    bridge.Prepare(mPlug->NInChannels(), mPlug->NOutChannels(), mBlock);
    if (!mPlug->PrepareToProcess(lock, mSampleRate, mBlock)) return;
    mBridge = std::move(bridge);
    mPrepared = true;
    // A state restored since instantiation is heard from the first block.
    mPlug->Activate(lock, true);
    mRunSinceActivation.store(false, std::memory_order_relaxed);
  } catch (...) {
    // Out of memory: the response in use stays, the next change retries.
  }
}

void Lv2Plugin::Deactivate() {
  try {
    mPlug->Activate(false);
  } catch (...) {
  }
}

// ---- audio ------------------------------------------------------------------------

// A port is a change only when it moved since the last run(): a state
// restored in between stays applied until the host moves a port, and a
// port that already holds the parameter's value (in the port's precision)
// leaves the parameter's own, finer value alone.
void Lv2Plugin::ReadControlPorts() {
  const auto controls = mPorts.Controls();
  for (std::size_t k = 0; k < controls.size(); ++k) {
    const float* port = mControls[k];
    if (!port) continue;
    const float v = *port;
    if (v == mLastControl[k]) continue;
    mLastControl[k] = v;
    const int index = controls[k].mParam;
    if (float(mPlug->GetParam(index)->Value()) == v) continue;
    mPlug->SetParameterValue(index, double(v));  // refuses NaN, limits to the range
  }
  // Read between blocks, on the callback's own thread: the mode of the next
  // block.
  if (mFreewheel) mPlug->SetOfflineRendering(*mFreewheel > 0.0f);
  if (mEnabled && *mEnabled != mLastEnabled) {
    mLastEnabled = *mEnabled;
    if (!std::isnan(mLastEnabled)) mPlug->SetBypass(!(mLastEnabled > 0.0f));
  }
}

void Lv2Plugin::Silence(std::uint32_t nFrames) {
  for (float* out : mAudioOut)
    if (out) std::fill_n(out, nFrames, 0.0f);
}

void Lv2Plugin::Run(std::uint32_t nFrames) {
  if (mLatency) *mLatency = float(mPlug->GetLatency());
  ReadControlPorts();
  if (nFrames == 0) return;
  mRunSinceActivation.store(true, std::memory_order_relaxed);
  if (!mPrepared) {
    Silence(nFrames);
    return;
  }
  const IPlugBase::ProcessScope scope(*mPlug);
  const int channels = mPorts.Channels();
  const int total = int(std::min<std::uint32_t>(nFrames, std::numeric_limits<int>::max()));
  // A host that sends more than it announced is served in slices.
  for (int offset = 0; offset < total;) {
    const int n = std::min(total - offset, mBridge.MaxFrames());
    mBridge.Gather<float>(mAudioIn.data(), channels, mAudioOut.data(), channels, offset, n);
    mPlug->ProcessBlock(scope, mBridge.InputArray(), mBridge.OutputArray(), n);
    mBridge.Scatter<float>(mAudioOut.data(), channels, offset, n);
    offset += n;
  }
}

// ---- state --------------------------------------------------------------------------

LV2_State_Status Lv2Plugin::Save(LV2_State_Store_Function store, LV2_State_Handle handle) {
  if (!store || mStateKeyUrid == 0) return LV2_STATE_ERR_NO_FEATURE;
  try {
    std::vector<std::uint8_t> chunk;
    mPlug->SerializeState(chunk);
    return store(handle, mStateKeyUrid, chunk.data(), chunk.size(), mChunkUrid,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  } catch (const std::bad_alloc&) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

// A missing chunk is an empty map (a host resetting the plug-in): the
// values stay as they are. A chunk of another type is refused whole.
LV2_State_Status Lv2Plugin::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
  if (!retrieve || mStateKeyUrid == 0) return LV2_STATE_ERR_NO_FEATURE;
  std::size_t size = 0;
  std::uint32_t type = 0, flags = 0;
  const void* data = retrieve(handle, mStateKeyUrid, &size, &type, &flags);
  if (!data) return LV2_STATE_SUCCESS;
  if (type != mChunkUrid) return LV2_STATE_ERR_BAD_TYPE;
  try {
    // A short chunk applies the values it holds whole and says so.
    const bool complete = mPlug->UnserializeState(static_cast<const std::uint8_t*>(data), size);
    // A host that activates first and restores then (lv2file recalling a
    // preset) hears the restored response from its first run: computed
    // here, where the host waits, as activation would. Once audio runs, the
    // worker computes it and the response in use keeps sounding meanwhile.
    if (mPrepared && !mRunSinceActivation.load(std::memory_order_relaxed)) {
      IPlugLock lock(*mPlug);
      mPlug->Activate(lock, true);
    }
    return complete ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
  } catch (const std::bad_alloc&) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

}  // namespace olvenna
