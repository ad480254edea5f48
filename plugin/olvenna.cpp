#include "plugin/olvenna.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "engine/default_setup.h"
#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "plugin/plugin_identity.h"

namespace olvenna {
namespace {

IPlugConfig Config() {
  IPlugConfig c;
  c.mParamCount = kParamCount;
  c.mChannelIO = "1-1 2-2";
  c.mPresetCount = kFactoryPresetCount;
  c.mEffectName = kEffectName;
  c.mProductName = "";
  c.mManufacturer = kManufacturer;
  c.mVersion = kVersion;
  c.mUniqueId = kUniqueId;
  c.mManufacturerId = kManufacturerId;
  c.mLatency = 0;
  return c;
}

int HostRate(double rate) { return int(rate) == 0 ? kDefaultSampleRate : int(rate); }
int HostBlock(int block) { return block == 0 ? kDefaultBlockSize : block; }

}  // namespace

Olvenna::AudioBuffers::AudioBuffers(int blockSize) {
  for (auto* v : {&in[0], &in[1], &conv[0], &conv[1], &wetL, &wetR}) v->assign(size_t(blockSize), 0.0f);
}

Olvenna::Olvenna()
    : IPlugBase(Config()),
      mDisplayFeed([this](IrJobInputs& want) { return WantedNow(want); }, [this] { mHandover->WaitIdle(); }) {
  InitParams();
  MakeFactoryPresets();
  mSampleRate = HostRate(GetSampleRate());
  mBlockSize = HostBlock(GetBlockSize());
  mSetupRate.store(mSampleRate);
  mSetupBlock.store(mBlockSize);
  ReadAllMirrors();
  mBuffers = std::make_unique<AudioBuffers>(mBlockSize);
  mDelayPan = MakeDelayPanStage(mSampleRate, mBlockSize);
  InitOutputStates();
  // Offline, every change is computed in the call that follows it: the
  // worker launches nothing by itself then, so a bounce never depends on
  // when the host's thread runs.
  mHandover = std::make_unique<IrHandover>(
      [this](const IrJobInputs& inputs, EnginePair& pair) { ComputeIR(inputs, pair); },
      [this](IrJobInputs& want) { return !IsOfflineRendering() && WantedNow(want); },
      [this] { mDisplayFeed.Keep(); });
  // Nothing is computed yet: a response is of use only once the host has
  // announced its set-up, and computing one here (0.3-0.4 s for the default
  // preset) would only be thrown away when a project's rate differs or its
  // state arrives. Set-up and activation compute it, as any stale response.
  mHandover->Prepare(mSampleRate, mBlockSize);
}

Olvenna::~Olvenna() {
  mHandover.reset();  // waits for a running computation
}

void Olvenna::InitParams() {
  for (int i = 0; i < kParamCount; ++i) {
    const ParamSpec& s = ParamInfo(i);
    IParam* p = GetParam(i);
    switch (s.mKind) {
      case ParamKind::kDouble: p->InitDouble(s.mName, s.mDefault, s.mMin, s.mMax, s.mStep, s.mLabel); break;
      case ParamKind::kInt: p->InitInt(s.mName, int(s.mDefault), int(s.mMin), int(s.mMax), s.mLabel); break;
      case ParamKind::kBool: p->InitBool(s.mName, s.mDefault != 0.0, s.mLabel); break;
    }
    // Placeholders that change nothing stay in the state but out of the
    // host's automation lists.
    p->SetHidden(s.mEffect == ParamEffect::kUnused);
  }
}

void Olvenna::MakeFactoryPresets() {
  for (const FactoryPreset& p : FactoryPresets()) MakePreset(p.mName, std::span<const double>(p.mValues));
  MakeDefaultPresets("Default", kFactoryPresetCount);
}

void Olvenna::ReadAllMirrors() {
  for (int i = 0; i < kParamCount; ++i) HandleParamChange(i, GetParam(i)->Value());
}

// A changed setting ramps over one block (the host's largest), however
// many frames its calls bring.
void Olvenna::InitOutputStates() {
  mMidSideState.Init(mMidSide, mBlockSize);
  mPhaseState.Init(mLrPhase * 0.5f, mBlockSize);
  mGainState.Init(std::pow(10.0f, mGainDb / 20.0f), mBlockSize);
  mMixState.Init(mMix, mBlockSize);
}

IrJobInputs Olvenna::CaptureIrInputs(int sampleRate, int blockSize) const {
  IrJobInputs in = mShape;
  in.sampleRate = sampleRate;
  in.blockSize = blockSize;
  return in;
}

bool Olvenna::WantedNow(IrJobInputs& want) const {
  ParamValues values;
  if (!TryReadValues(values)) return false;
  want = IrInputsFromParams(values, mSetupRate.load(std::memory_order_relaxed),
                            mSetupBlock.load(std::memory_order_relaxed));
  return true;
}

void Olvenna::ComputeIR(const IrJobInputs& inputs, EnginePair& pair) {
  IrDisplayFeed::JobSink display(mDisplayFeed, inputs);
  EngineList engines;
  try {
    RunIrJob(mIrGenerator, inputs, engines, &display, nullptr, nullptr, mLastResponse.lock());
    mLastResponse = engines[0] ? engines[0]->Response() : nullptr;
  } catch (...) {
    // The generator's caches may be half updated: it starts afresh next time.
    // The display keeps "Computing": the same inputs are tried again.
    mIrGenerator.reset();
    throw;
  }
  pair.Clear();
  pair.engines = std::move(engines);
  pair.irLength = pair.engines[0] ? pair.engines[0]->IrLength() : 1;
  // A transform's rounding reaches up to one more of its blocks past the
  // response.
  pair.ringLength = pair.engines[0] ? pair.engines[0]->RingOutLength() : 1;
}

void Olvenna::PollIrWorker(int nFrames) {
  if (!IsOfflineRendering()) {
    mHandover->Poll(CaptureIrInputs(), nFrames);
    return;
  }
  // A bounce waits for every block, so a change is computed before the next
  // one and nothing depends on the worker's timing: two bounces of the same
  // project are identical.
  mHandover->ComputePendingNow(CaptureIrInputs());
}

// Set-up is all or nothing: everything is built aside and swapped in once
// every allocation has succeeded, so a failure (reported to the host) leaves
// the previous configuration playing.
void Olvenna::HandleReset() {
  const int rate = HostRate(GetSampleRate());
  const int block = HostBlock(GetBlockSize());
  const bool resized = rate != mSampleRate || block != mBlockSize;
  std::unique_ptr<AudioBuffers> buffers = resized ? std::make_unique<AudioBuffers>(block) : nullptr;
  std::unique_ptr<DelayPanLine> delayPan = resized ? MakeDelayPanStage(rate, block) : nullptr;
  // A restored state or preset is heard from the first sample on. The other
  // threads judge the response by the new set-up from now on.
  mSetupRate.store(rate);
  mSetupBlock.store(block);
  try {
    mHandover->Settle(CaptureIrInputs(rate, block));
  } catch (...) {
    mSetupRate.store(mSampleRate);
    mSetupBlock.store(mBlockSize);
    throw;
  }
  if (resized) {
    mBuffers = std::move(buffers);
    mDelayPan = std::move(delayPan);
    mSampleRate = rate;
    mBlockSize = block;
  }
  InitOutputStates();
  mDelayPan->Reset();
  mHandover->Reset();
  for (auto* v :
       {&mBuffers->in[0], &mBuffers->in[1], &mBuffers->conv[0], &mBuffers->conv[1], &mBuffers->wetL, &mBuffers->wetR})
    std::fill(v->begin(), v->end(), 0.0f);
  mSilentFrames = 0;
  mSkipping = false;
}

// Parameters restored while inactive are computed by the worker meanwhile;
// activation uses that result (waiting for it if it runs) and computes only
// what is still missing.
void Olvenna::HandleActivate(bool active) {
  if (active) mHandover->Settle(CaptureIrInputs());
}

std::unique_ptr<DelayPanLine> Olvenna::MakeDelayPanStage(int sampleRate, int blockSize) const {
  return std::make_unique<DelayPanLine>(sampleRate, blockSize, mDelayMs + std::max(mHaasMs, 0),
                                        mDelayMs + std::max(-mHaasMs, 0), std::min(-mPanDb, 0.0f),
                                        std::min(mPanDb, 0.0f));
}

void Olvenna::SetDisplay(IrDisplaySink* display) { mDisplayFeed.Attach(display); }

void Olvenna::WaitForIrWorker() { mHandover->WaitIdle(); }

void Olvenna::CompletePendingIr() {
  IPlugLock lock(*this);
  ApplyPublished();
  mHandover->Complete(CaptureIrInputs());
}

bool Olvenna::IrDirty() const {
  IrJobInputs want;
  while (!WantedNow(want)) std::this_thread::yield();
  return mHandover->Stale(want);
}

int Olvenna::ActiveIrLength() const { return mHandover->FrontIrLength(); }

// Hosts ask from their main thread while audio runs: everything read here
// is atomic. The block is the one the output lagged behind while the
// callback had a block of latency; the tail hosts are told stays what it was
// (a bounce or freeze ends where it did), a block past the last sound.
std::int64_t Olvenna::GetTailSamples() const {
  const int rate = HostRate(GetSampleRate());
  const int block = HostBlock(GetBlockSize());
  const double delayMs = std::trunc(GetParam(kTimeDelay)->Value()) +
                         std::fabs(std::trunc(GetParam(kStereoHaas)->Value()));
  const auto delay = static_cast<std::int64_t>(std::ceil(delayMs * rate / 1000.0));
  return std::int64_t{mHandover->FrontIrLength()} + delay + block;
}

}  // namespace olvenna
