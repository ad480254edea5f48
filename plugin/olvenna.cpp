#include "plugin/olvenna.h"

#include <algorithm>
#include <cmath>

#include "plugin/factory_presets.h"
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

int HostRate(double rate) { return int(rate) == 0 ? 44100 : int(rate); }
int HostBlock(int block) { return block == 0 ? 512 : block; }

}  // namespace

Olvenna::Olvenna() : IPlugBase(Config()), mRooms(kRoomCount) {
  InitParams();
  MakeFactoryPresets();
  mSampleRate = HostRate(GetSampleRate());
  mBlockSize = HostBlock(GetBlockSize());
  ReadAllMirrors();
  AllocateBuffers(mBlockSize);
  RebuildDelayPanStage(mSampleRate, mBlockSize, mDelayMs, mHaasMs, mPanDb);
  InitOutputStates();
  ComputeIR(mIrGenerator, CaptureIrInputs(), mEnginesFront);
  mActiveIrLength = mBackIrLength;
  mIrDirty = false;
  mWorkerIdle.store(true);
  mBackReady.store(false);
  // The audio path hands its output over one internal block late.
  SetLatency(mBlockSize);
  mWorker = std::make_unique<IrWorker>([this] { RunWorkerJob(); });
}

Olvenna::~Olvenna() {
  mWorker.reset();  // waits for a running computation
  DestroyEngines(mEnginesFront);
  DestroyEngines(mEnginesBack);
  delete mIrGenerator;
  mIrGenerator = nullptr;
}

void Olvenna::InitParams() {
  for (int i = 0; i < kParamCount; ++i) {
    const ParamSpec& s = ParamInfo(i);
    IParam* p = GetParam(i);
    switch (s.mKind) {
      case ParamKind::kDouble:
        p->InitDouble(s.mName, s.mDefault, s.mMin, s.mMax, s.mStep, s.mLabel);
        break;
      case ParamKind::kInt:
        p->InitInt(s.mName, int(s.mDefault), int(s.mMin), int(s.mMax), s.mLabel);
        break;
      case ParamKind::kBool:
        p->InitBool(s.mName, s.mDefault != 0.0, s.mLabel);
        break;
    }
  }
}

void Olvenna::MakeFactoryPresets() {
  for (const FactoryPreset& p : FactoryPresets()) MakePreset(p.mName, std::span<const double>(p.mValues));
  MakeDefaultPresets("Default", kFactoryPresetCount);
}

void Olvenna::ReadAllMirrors() {
  for (int i = 0; i < kParamCount; ++i) HandleParamChange(i);
}

void Olvenna::InitOutputStates() {
  mMidSideState.Init(mMidSide);
  mPhaseState.Init(mLrPhase * 0.5f);
  mGainState = std::pow(10.0f, mGainDb / 20.0f);
  mMixState = mMix;
}

IrJobInputs Olvenna::CaptureIrInputs() const {
  IrJobInputs in;
  in.renderFast = mRenderFast;
  in.normRms = mNormRms;
  in.sampleRate = mSampleRate;
  in.blockSize = mBlockSize;
  std::copy(mRooms.begin(), mRooms.end(), in.rooms.begin());
  in.stretch = mStretch;
  in.linearity = mLinearity;
  in.attenuation = mAttenuation;
  in.lowDecay = mLowDecay;
  in.highDecay = mHighDecay;
  in.lowCutHz = mLowCutHz;
  in.lowCutTaps = mLowCutTaps;
  in.reversePercent = mReversePercent;
  in.t0Percent = mT0Percent;
  in.maxFftPow = mMaxFftPow;
  return in;
}

void Olvenna::ComputeIR(FIROrtho<float>*& generator, const IrJobInputs& inputs, EngineList& engines) {
  RunIrJob(generator, inputs, engines, mDisplay, nullptr);
  mBackIrLength = engines.empty() || !engines[0] ? 1 : engines[0]->IrLength();
  // Last: the audio thread reads these with acquire and only then touches
  // the engines they announce.
  mWorkerIdle.store(true, std::memory_order_release);
  mBackReady.store(true, std::memory_order_release);
}

void Olvenna::RunWorkerJob() {
  const IrJobInputs inputs = mLaunchInputs;
  try {
    ComputeIR(mIrGenerator, inputs, mEnginesBack);
  } catch (...) {
    // Out of memory (or threads) for this response: keep playing the one in
    // use. The generator's caches may be half updated, so it starts afresh
    // next time; a later change launches a new attempt.
    DestroyEngines(mEnginesBack);
    delete mIrGenerator;
    mIrGenerator = nullptr;
    if (mDisplay && mDisplay->IsComputing()) mDisplay->SetComputing(false);
    mBackReady.store(false, std::memory_order_release);
    mWorkerIdle.store(true, std::memory_order_release);
  }
}

void Olvenna::PollIrWorker() {
  if (!mWorkerIdle.load(std::memory_order_acquire)) return;
  if (mIrDirty) {
    mIrDirty = false;
    mLaunchInputs = CaptureIrInputs();
    mWorkerIdle.store(false, std::memory_order_relaxed);
    mBackReady.store(false, std::memory_order_relaxed);
    mWorker->Launch();
    return;
  }
  if (mBackReady.load(std::memory_order_acquire)) {
    mBackReady.store(false, std::memory_order_relaxed);
    for (size_t i = 0; i < mEnginesBack.size() && i < mEnginesFront.size(); ++i)
      std::swap(mEnginesFront[i], mEnginesBack[i]);
    std::swap(mActiveIrLength, mBackIrLength);
  }
}

void Olvenna::HandleReset() {
  IPlugLock lock(*this);
  const int rate = HostRate(GetSampleRate());
  const int block = HostBlock(GetBlockSize());
  if (rate != mSampleRate || block != mBlockSize) {
    mSampleRate = rate;
    mBlockSize = block;
    AllocateBuffers(mBlockSize);
    RebuildDelayPanStage(mSampleRate, mBlockSize, mDelayMs, mHaasMs, mPanDb);
    mWorker->WaitIdle();
    ComputeIR(mIrGenerator, CaptureIrInputs(), mEnginesFront);
    mActiveIrLength = mBackIrLength;
    mBackReady.store(false, std::memory_order_release);
    // The response just computed is current: computing it again at the next
    // callback would swap in empty engines and cut the first reverb tail.
    mIrDirty = false;
    SetLatency(mBlockSize);
  }
  for (ChannelRing& r : mRing) {
    std::fill(r.inRing.begin(), r.inRing.end(), 0.0f);
    std::fill(r.outRing.begin(), r.outRing.end(), 0.0f);
  }
  InitOutputStates();
  mDelayPan->Reset();
  if (mEnginesFront.size() == 2)
    for (Engine* e : mEnginesFront)
      if (e) e->Reset();
  for (auto* v : {&mInBlock, &mDryBlockL, &mDryBlockR, &mConvOut, &mWetL, &mWetR})
    std::fill(v->begin(), v->end(), 0.0f);
}

void Olvenna::AllocateBuffers(int blockSize) {
  for (ChannelRing& r : mRing) {
    r.capacity = 2 * blockSize;
    r.blockLen = blockSize;
    r.hostPos = r.blockPos = 0;
    r.inRing.assign(size_t(r.capacity), 0.0f);
    r.outRing.assign(size_t(r.capacity), 0.0f);
  }
  for (auto* v : {&mInBlock, &mDryBlockL, &mDryBlockR, &mConvOut, &mWetL, &mWetR})
    v->assign(size_t(blockSize), 0.0f);
}

void Olvenna::RebuildDelayPanStage(int sampleRate, int blockSize, int delayMs, int haasMs, float panDb) {
  mDelayPan.reset();
  mDelayPan = std::make_unique<DelayPanLine>(sampleRate, blockSize, delayMs + std::max(haasMs, 0),
                                             delayMs + std::max(-haasMs, 0), std::min(-panDb, 0.0f),
                                             std::min(panDb, 0.0f));
}

void Olvenna::SetDisplay(IrDisplaySink* display) {
  mWorker->WaitIdle();
  IPlugLock lock(*this);
  mDisplay = display;
}

void Olvenna::WaitForIrWorker() { mWorker->WaitIdle(); }

void Olvenna::CompletePendingIr() {
  // A launch, its result, and a relaunch if a change raced the first.
  for (int i = 0; i < 3; ++i) {
    {
      IPlugLock lock(*this);
      PollIrWorker();
    }
    mWorker->WaitIdle();
  }
  IPlugLock lock(*this);
  PollIrWorker();
}

bool Olvenna::IrDirty() const {
  IPlugLock lock(*this);
  return mIrDirty;
}

int Olvenna::ActiveIrLength() const {
  IPlugLock lock(*this);
  return mActiveIrLength;
}

std::int64_t Olvenna::GetTailSamples() const {
  IPlugLock lock(*this);
  const double delayMs = double(mDelayMs) + std::fabs(double(mHaasMs));
  const auto delay = static_cast<std::int64_t>(std::ceil(delayMs * mSampleRate / 1000.0));
  return std::int64_t{mActiveIrLength} + delay + mBlockSize;
}

}  // namespace olvenna
