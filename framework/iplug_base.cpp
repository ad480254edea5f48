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
      mValues(mParams),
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
  return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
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
  if (!mValues.SetNormalised(index, normalised)) return false;
  OnParamRefreshed(index);
  return true;
}

bool IPlugBase::SetParameterValue(int index, double value) {
  if (!mValues.SetValue(index, value)) return false;
  OnParamRefreshed(index);
  return true;
}

// ---- presets ----------------------------------------------------------------

bool IPlugBase::MakePreset(std::string_view name, std::span<const double> values) {
  if (values.size() != mParams.size()) {
    throw std::invalid_argument("a preset needs one value per parameter");
  }
  auto slot = std::find_if(mPresets.begin(), mPresets.end(), [](const Preset& p) { return !p.mMade; });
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
  if (!IsPresetMade(index)) return false;
  PublishedValues::SetPublisher publisher(mValues);
  RecallPreset(publisher, index);
  OnParamsRefreshed();
  return true;
}

IPlugBase::Recall IPlugBase::TryRestorePreset(int index) {
  if (!IsPresetMade(index)) return Recall::kRefused;
  PublishedValues::SetPublisher publisher(mValues, std::try_to_lock);
  if (!publisher) return Recall::kBusy;
  RecallPreset(publisher, index);
  publisher.Unlock();
  OnParamsRefreshed();
  return Recall::kDone;
}

void IPlugBase::RecallPreset(PublishedValues::SetPublisher& publisher, int index) {
  const Preset& preset = mPresets[static_cast<std::size_t>(index)];
  PublishStoredValues(publisher, preset.mChunk.data(), preset.mChunk.size());
  mCurrentPreset.store(index, std::memory_order_relaxed);
}

// ---- stored state -----------------------------------------------------------

// Hosts read the state from their main thread while audio runs (some after
// every edit). A state or preset published meanwhile would mix two sets of
// values, so the read is repeated until no publication overlapped it.
void IPlugBase::SerializeParams(std::vector<std::uint8_t>& out) const {
  out.reserve(out.size() + mParams.size() * 8);
  const std::size_t start = out.size();
  mValues.Read([&] {
    out.resize(start);
    for (const IParam& p : mParams) AppendLeDouble(out, p.Value());
  });
}

bool IPlugBase::TryReadValues(std::span<double> values) const {
  if (values.size() < mParams.size()) return false;
  return mValues.TryRead([&] {
    for (std::size_t i = 0; i < mParams.size(); ++i) values[i] = mParams[i].Value();
  });
}

bool IPlugBase::SerializeState(std::vector<std::uint8_t>& out) const {
  out.reserve(out.size() + StateSize());
  SerializeParams(out);
  AppendLeInt32(out, IsBypassed() ? 1 : 0);
  return true;
}

void IPlugBase::PublishStoredValues(PublishedValues::SetPublisher& publisher, const std::uint8_t* data,
                                    std::size_t size) {
  // A value cut short is left out entirely: half of its bytes over the
  // current ones would be a different, arbitrary number.
  const std::size_t complete = std::min(size / 8, mParams.size());
  publisher.Publish([&] {
    // Set refuses NaN and infinity: no parameter has a meaning for them.
    for (std::size_t i = 0; i < complete; ++i) mParams[i].Set(ReadLeDouble(data + 8 * i));
  });
}

bool IPlugBase::UnserializeState(const std::uint8_t* data, std::size_t size) {
  if (!data) size = 0;
  const std::size_t flagAt = mParams.size() * 8;
  const bool complete = size >= flagAt + 4;
  {
    PublishedValues::SetPublisher publisher(mValues);
    PublishStoredValues(publisher, data, size);
    if (complete) SetBypass(ReadLeInt32(data + flagAt) != 0);
  }
  // Also after a short state: the values it did contain are applied and
  // the editor must not keep showing the old ones.
  OnParamsRefreshed();
  return complete;
}

bool IPlugBase::TryApplyPublished() {
  return mValues.TryApply([this](int index, double value) { HandleParamChange(index, value); });
}

void IPlugBase::ApplyPublished() {
  while (!TryApplyPublished()) std::this_thread::yield();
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

void IPlugBase::SetBlockSize(int blockSize) { mBlockSize.store(std::max(blockSize, 0), std::memory_order_relaxed); }

bool IPlugBase::PrepareToProcess(double sampleRate, int blockSize) {
  if (!IsSupportedSetup(sampleRate, blockSize)) return false;
  const IPlugLock lock(*this);
  return PrepareToProcess(lock, sampleRate, blockSize);
}

bool IPlugBase::PrepareToProcess(const IPlugLock& /*held*/, double sampleRate, int blockSize) {
  if (!IsSupportedSetup(sampleRate, blockSize)) return false;
  // A state restored before the set-up is what the set-up prepares for.
  ApplyPublished();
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
  const IPlugLock lock(*this);
  Activate(lock, active);
}

void IPlugBase::Activate(const IPlugLock& /*held*/, bool active) {
  ApplyPublished();
  // A new run starts from silence, like the plug-in after its reset.
  if (active) mBypassDelay.Clear();
  HandleActivate(active);
}

void IPlugBase::ProcessBlock(double** inputs, double** outputs, int nFrames) {
  const ProcessScope scope(*this);
  ProcessBlock(scope, inputs, outputs, nFrames);
}

void IPlugBase::ProcessBlock(const ProcessScope& scope, double** inputs, double** outputs, int nFrames) {
  if (nFrames < 0) return;
  if (!scope) {
    // The set-up or activation runs (a host that overlaps them with
    // processing): silence now rather than a wait.
    for (int c = 0; c < mNOutChannels; ++c) std::fill_n(outputs[c], nFrames, 0.0);
    mOutputSilent = true;
    return;
  }
  TryApplyPublished();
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
  if (!SetParameterFromNormalised(index, normalised)) return false;
  const double now = GetParam(index)->GetNormalised();
  // No lock is held: the host may call back into the plug-in.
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
