// Processing set-up and the process call: parameter changes first, then the
// audio through the plug-in's base (which, while bypassed, delays the input
// by the plug-in's latency).

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>

#include "framework/vst3/iplug_vst3.h"

namespace olvenna {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

template <typename Sample>
bool AnyChannel(Sample* const* channels, int count) {
  if (!channels) return false;
  for (int c = 0; c < count; ++c)
    if (channels[c]) return true;
  return false;
}

bool HasAudio(const AudioBusBuffers& bus, bool is64) {
  return bus.numChannels > 0 && (is64 ? AnyChannel(bus.channelBuffers64, bus.numChannels)
                                      : AnyChannel(bus.channelBuffers32, bus.numChannels));
}

template <typename Sample>
void ZeroChannels(Sample* const* channels, int count, int nFrames) {
  for (int c = 0; c < count; ++c)
    if (channels[c]) std::fill_n(channels[c], nFrames, Sample(0));
}

}  // namespace

// All or nothing: the new buffers are built aside, the plug-in sets itself
// up (keeping its previous configuration if it cannot), and only then does
// anything here change. A refused or failed set-up leaves the previous one
// working, so a host that carries on processing is served as before.
tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup) {
  if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64) return kResultFalse;
  if (!IPlugBase::IsSupportedSetup(setup.sampleRate, setup.maxSamplesPerBlock)) return kResultFalse;
  tresult result = kResultOk;
  mInSetup.store(true, std::memory_order_relaxed);
  {
    const IPlugLock lock(*mPlug);  // once, for the bridge and the plug-in's set-up
    try {
      ChannelBridge bridge;
      bridge.Prepare(mPlug->NInChannels(), mPlug->NOutChannels(), setup.maxSamplesPerBlock);
      mPlug->SetOfflineRendering(setup.processMode == kOffline);
      if (!mPlug->PrepareToProcess(lock, setup.sampleRate, setup.maxSamplesPerBlock))
        throw std::invalid_argument("set-up");
      mBridge = std::move(bridge);
      mPrepared = true;
    } catch (const std::bad_alloc&) {
      result = kOutOfMemory;
    } catch (...) {
      result = kInternalError;
    }
  }
  mInSetup.store(false, std::memory_order_relaxed);
  if (mLatencyNoticePending.exchange(false, std::memory_order_relaxed)) NotifyHostIfLatencyStale();
  return result;
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool /*state*/) { return kNotImplemented; }

// The audio thread never waits here: the host's parameter changes are
// published (the plug-in applies them at the start of its callback), and
// the plug-in mutex is only tried, once. Should the host overlap this call
// with its own set-up or activation (which hold the mutex), the block is
// silence.
tresult PLUGIN_API IPlugVST3::process(ProcessData& data) {
  ApplyParameterChanges(data.inputParameterChanges, data.outputParameterChanges);
  // A call without samples or without output buffers only delivers
  // parameter changes ("flush"): no audio is touched.
  if (data.numSamples <= 0 || data.numOutputs <= 0 || !data.outputs) return kResultOk;
  const bool is64 = data.symbolicSampleSize == kSample64;
  if (!is64 && data.symbolicSampleSize != kSample32) return kInvalidArgument;
  if (!HasAudio(data.outputs[0], is64)) return kResultOk;
  AudioBusBuffers& out = data.outputs[0];
  const IPlugBase::ProcessScope scope(*mPlug);
  if (!scope) {
    if (is64)
      ZeroChannels(out.channelBuffers64, out.numChannels, data.numSamples);
    else
      ZeroChannels(out.channelBuffers32, out.numChannels, data.numSamples);
    out.silenceFlags = out.numChannels < 64 ? (uint64(1) << out.numChannels) - 1 : 0;
    return kResultOk;
  }
  AudioBusBuffers* in = (data.numInputs > 0 && data.inputs && HasAudio(data.inputs[0], is64)) ? data.inputs : nullptr;
  const int nIn = in ? in->numChannels : 0;
  // The host's input silence flags are not taken on trust (hosts have left
  // them stale); the plug-in looks at the samples, which costs next to
  // nothing against the convolution.
  bool outSilent = false;
  if (is64) {
    outSilent = ProcessBuses<double>(scope, data.numSamples, in ? in->channelBuffers64 : nullptr, nIn,
                                     out.channelBuffers64, out.numChannels);
  } else {
    outSilent = ProcessBuses<float>(scope, data.numSamples, in ? in->channelBuffers32 : nullptr, nIn,
                                    out.channelBuffers32, out.numChannels);
  }
  // Lets the host skip what follows when the plug-in knows it output silence.
  out.silenceFlags = outSilent && out.numChannels < 64 ? (uint64(1) << out.numChannels) - 1 : 0;
  return kResultOk;
}

template <typename Sample>
bool IPlugVST3::ProcessBuses(const IPlugBase::ProcessScope& scope, int nFrames, Sample** in, int nIn, Sample** out,
                             int nOut) {
  if (!mPrepared) {
    ZeroChannels(out, nOut, nFrames);
    return true;
  }
  bool silent = true;
  // A host that exceeds its announced block size is served in slices.
  for (int offset = 0; offset < nFrames;) {
    const int n = std::min(nFrames - offset, mBridge.MaxFrames());
    mBridge.Gather(in, nIn, out, nOut, offset, n);
    // Bypassed or not: the plug-in's base delays a bypassed signal by the latency.
    mPlug->ProcessBlock(scope, mBridge.InputArray(), mBridge.OutputArray(), n);
    silent = silent && mPlug->LastOutputSilent();
    mBridge.Scatter(out, nOut, offset, n);
    offset += n;
  }
  return silent;
}

}  // namespace olvenna
