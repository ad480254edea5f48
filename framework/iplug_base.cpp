#include "framework/iplug_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

#include "framework/byte_order.h"

namespace olvenna {

namespace {

std::size_t CheckedCount(int count, const char* what) {
  if (count < 0) throw std::invalid_argument(what);
  return static_cast<std::size_t>(count);
}

std::vector<ChannelIO> CheckedChannelIO(std::string_view text) {
  auto pairs = ParseChannelIO(text);
  if (!pairs || pairs->empty()) {
    throw std::invalid_argument("channel configuration must be pairs like \"1-1 2-2\"");
  }
  return std::move(*pairs);
}

// A preset value given for an int or bool parameter counts by its integer
// part. Non-finite values are kept so that recall can refuse them.
double AsInteger(double value) {
  if (!std::isfinite(value)) return value;
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  return std::trunc(std::clamp(value, lo, hi));
}

void PassThrough(double** inputs, int nIn, double** outputs, int nOut, int nFrames) {
  const std::size_t bytes = static_cast<std::size_t>(nFrames) * sizeof(double);
  for (int c = 0; c < nOut; ++c) {
    if (c >= nIn) {
      std::fill_n(outputs[c], nFrames, 0.0);
    } else if (outputs[c] != inputs[c]) {
      std::memmove(outputs[c], inputs[c], bytes);
    }
  }
}

}  // namespace

IPlugBase::IPlugBase(const IPlugConfig& config)
    : mEffectName(config.mEffectName),
      mProductName(config.mProductName),
      mManufacturer(config.mManufacturer),
      mVersion(config.mVersion),
      mUniqueId(config.mUniqueId),
      mManufacturerId(config.mManufacturerId),
      mChannelIOs(CheckedChannelIO(config.mChannelIO)),
      mParams(CheckedCount(config.mParamCount, "negative parameter count")),
      mPresets(CheckedCount(config.mPresetCount, "negative preset count")),
      mLatency(std::max(config.mLatency, 0)) {
  for (const ChannelIO& io : mChannelIOs) {
    mNInChannels = std::max(mNInChannels, io.mIn);
    mNOutChannels = std::max(mNOutChannels, io.mOut);
  }
  mBypassDelay.Resize(std::min(mNInChannels, mNOutChannels), GetLatency());
}

IPlugBase::~IPlugBase() = default;

std::string IPlugBase::GetVersionString() const {
  const auto v = static_cast<std::uint32_t>(mVersion);
  return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." +
         std::to_string(v & 0xFF);
}

bool IPlugBase::IsChannelIOAllowed(int nIn, int nOut) const {
  return olvenna::IsChannelIOAllowed(mChannelIOs, nIn, nOut);
}

IParam* IPlugBase::GetParam(int index) {
  if (index < 0 || index >= NParams()) return nullptr;
  return &mParams[static_cast<std::size_t>(index)];
}

const IParam* IPlugBase::GetParam(int index) const {
  if (index < 0 || index >= NParams()) return nullptr;
  return &mParams[static_cast<std::size_t>(index)];
}

bool IPlugBase::SetParameterFromNormalised(int index, double normalised) {
  IParam* param = GetParam(index);
  if (!param || std::isnan(normalised)) return false;
  IPlugLock lock(*this);
  param->SetNormalised(normalised);
  OnParamRefreshed(index);
  HandleParamChange(index);
  return true;
}

bool IPlugBase::SetParameterValue(int index, double value) {
  IParam* param = GetParam(index);
  if (!param || !std::isfinite(value)) return false;
  IPlugLock lock(*this);
  param->Set(value);
  OnParamRefreshed(index);
  HandleParamChange(index);
  return true;
}

// ---- presets ----------------------------------------------------------------

bool IPlugBase::MakePreset(std::string_view name, std::span<const double> values) {
  if (values.size() != mParams.size()) {
    throw std::invalid_argument("a preset needs one value per parameter");
  }
  IPlugLock lock(*this);
  auto slot = std::find_if(mPresets.begin(), mPresets.end(),
                           [](const Preset& p) { return !p.mMade; });
  if (slot == mPresets.end()) return false;
  slot->mChunk.clear();
  slot->mChunk.reserve(mParams.size() * 8);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = mParams[i].IsInteger() ? AsInteger(values[i]) : values[i];
    AppendLeDouble(slot->mChunk, v);
  }
  slot->mName = std::string(name.substr(0, IParam::kMaxNameLength));
  slot->mMade = true;
  return true;
}

int IPlugBase::MakeDefaultPresets(std::string_view name, int count) {
  IPlugLock lock(*this);
  const int n = std::clamp(count, 0, NPresets());
  int made = 0;
  for (int i = 0; i < n; ++i) {
    Preset& slot = mPresets[static_cast<std::size_t>(i)];
    if (slot.mMade) continue;
    slot.mChunk.clear();
    SerializeParams(slot.mChunk);
    slot.mName = std::string(name.substr(0, IParam::kMaxNameLength));
    slot.mMade = true;
    ++made;
  }
  return made;
}

bool IPlugBase::IsPresetMade(int index) const {
  return index >= 0 && index < NPresets() && mPresets[static_cast<std::size_t>(index)].mMade;
}

std::string_view IPlugBase::GetPresetName(int index) const {
  if (!IsPresetMade(index)) return {};
  return mPresets[static_cast<std::size_t>(index)].mName;
}

bool IPlugBase::RestorePreset(int index) {
  if (index < 0 || index >= NPresets()) return false;
  IPlugLock lock(*this);
  const Preset& preset = mPresets[static_cast<std::size_t>(index)];
  if (!preset.mMade) return false;
  ApplyStoredValues(preset.mChunk.data(), preset.mChunk.size());
  CallHookForAll();
  mCurrentPreset.store(index, std::memory_order_relaxed);
  OnParamsRefreshed();
  return true;
}

// ---- stored state -----------------------------------------------------------

// Without the plug-in mutex: hosts read the state from their main thread
// while audio runs (some after every edit), and the audio thread must never
// wait for that. A preset or state applied meanwhile would mix two sets of
// values, so the read is repeated until no such write overlapped it.
void IPlugBase::SerializeParams(std::vector<std::uint8_t>& out) const {
  out.reserve(out.size() + mParams.size() * 8);
  const std::size_t start = out.size();
  for (;;) {
    const unsigned before = mValuesGeneration.load(std::memory_order_acquire);
    if (before & 1u) {
      std::this_thread::yield();
      continue;
    }
    out.resize(start);
    for (const IParam& p : mParams) AppendLeDouble(out, p.Value());
    std::atomic_thread_fence(std::memory_order_acquire);
    if (mValuesGeneration.load(std::memory_order_relaxed) == before) return;
  }
}

bool IPlugBase::SerializeState(std::vector<std::uint8_t>& out) const {
  out.reserve(out.size() + StateSize());
  SerializeParams(out);
  AppendLeInt32(out, IsBypassed() ? 1 : 0);
  return true;
}

void IPlugBase::ApplyStoredValues(const std::uint8_t* data, std::size_t size) {
  // A value cut short is left out entirely: half of its bytes over the
  // current ones would be a different, arbitrary number.
  const std::size_t complete = std::min(size / 8, mParams.size());
  // Odd while the values change together (one writer: the mutex is held).
  const unsigned generation = mValuesGeneration.load(std::memory_order_relaxed);
  mValuesGeneration.store(generation + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (std::size_t i = 0; i < complete; ++i) {
    // Set refuses NaN and infinity: no parameter has a meaning for them.
    mParams[i].Set(ReadLeDouble(data + 8 * i));
  }
  mValuesGeneration.store(generation + 2, std::memory_order_release);
}

void IPlugBase::CallHookForAll() {
  for (int i = 0; i < NParams(); ++i) HandleParamChange(i);
}

bool IPlugBase::UnserializeState(const std::uint8_t* data, std::size_t size) {
  if (!data) size = 0;
  IPlugLock lock(*this);
  ApplyStoredValues(data, size);
  CallHookForAll();
  const std::size_t flagAt = mParams.size() * 8;
  const bool complete = size >= flagAt + 4;
  if (complete) SetBypass(ReadLeInt32(data + flagAt) != 0);
  // Also after a short state: the values it did contain are applied and
  // the editor must not keep showing the old ones.
  OnParamsRefreshed();
  return complete;
}

// ---- latency and processing set-up ------------------------------------------

void IPlugBase::SetLatency(int samples) {
  const int latency = std::max(samples, 0);
  if (mLatency.exchange(latency, std::memory_order_relaxed) == latency) return;
  OnLatencyChanged();
  if (IPlugHostNotifier* host = mHostNotifier.load(std::memory_order_acquire)) host->LatencyChanged();
}

void IPlugBase::SetSampleRate(double sampleRate) {
  const bool valid = std::isfinite(sampleRate) && sampleRate > 0.0;
  mSampleRate.store(valid ? sampleRate : 0.0, std::memory_order_relaxed);
}

void IPlugBase::SetBlockSize(int blockSize) {
  mBlockSize.store(std::max(blockSize, 0), std::memory_order_relaxed);
}

bool IPlugBase::PrepareToProcess(double sampleRate, int blockSize) {
  if (!IsSupportedSetup(sampleRate, blockSize)) return false;
  IPlugLock lock(*this);
  const double oldRate = GetSampleRate();
  const int oldBlock = GetBlockSize();
  // Built aside: if it cannot be, nothing has changed yet.
  BypassDelay bypass;
  bypass.Resize(std::min(mNInChannels, mNOutChannels), LatencyForBlockSize(blockSize));
  SetSampleRate(sampleRate);
  SetBlockSize(blockSize);
  try {
    HandleReset();
    // The latency is the plug-in's after its reset.
    if (bypass.Delay() != GetLatency()) bypass.Resize(bypass.Channels(), GetLatency());
  } catch (...) {
    // The plug-in kept its previous configuration; so does the framework.
    SetSampleRate(oldRate);
    SetBlockSize(oldBlock);
    throw;
  }
  mBypassDelay = std::move(bypass);
  return true;
}

void IPlugBase::Activate(bool active) {
  IPlugLock lock(*this);
  // A new run starts from silence, like the plug-in after its reset.
  if (active) mBypassDelay.Clear();
  HandleActivate(active);
}

void IPlugBase::ProcessBlock(double** inputs, double** outputs, int nFrames) {
  if (nFrames < 0) return;
  IPlugLock lock(*this);
  mOutputSilent = false;
  if (IsBypassed()) {
    mBypassDelay.Process(inputs, outputs, nFrames);
    for (int c = mBypassDelay.Channels(); c < mNOutChannels; ++c) std::fill_n(outputs[c], nFrames, 0.0);
  } else {
    // The line keeps listening, so that a bypass starting later continues
    // seamlessly from the audio it has heard.
    mBypassDelay.Push(inputs, nFrames);
    ProcessAudio(inputs, outputs, nFrames);
  }
}

void IPlugBase::ProcessAudio(double** inputs, double** outputs, int nFrames) {
  PassThrough(inputs, mNInChannels, outputs, mNOutChannels, nFrames);
}

// ---- edits from the editor ---------------------------------------------------

void IPlugBase::BeginInformHostOfParamChange(int index) {
  if (!GetParam(index)) return;
  if (IPlugEditListener* l = mEditListener.load(std::memory_order_acquire)) l->BeginEdit(index);
}

bool IPlugBase::SetParameterFromGUI(int index, double normalised) {
  double now = 0.0;
  {
    IPlugLock lock(*this);
    if (!SetParameterFromNormalised(index, normalised)) return false;
    now = GetParam(index)->GetNormalised();
  }
  // Outside the lock: the host may call back into the plug-in.
  if (IPlugEditListener* l = mEditListener.load(std::memory_order_acquire)) l->PerformEdit(index, now);
  return true;
}

void IPlugBase::EndInformHostOfParamChange(int index) {
  if (!GetParam(index)) return;
  if (IPlugEditListener* l = mEditListener.load(std::memory_order_acquire)) l->EndEdit(index);
}

bool IPlugBase::RequestHostContextMenu(int index, int x, int y) {
  if (!GetParam(index)) return false;
  IPlugEditListener* l = mEditListener.load(std::memory_order_acquire);
  return l && l->RequestContextMenu(index, x, y);
}

}  // namespace olvenna
