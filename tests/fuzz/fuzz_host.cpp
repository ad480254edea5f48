/*
 * Drives one plug-in instance the way a host would and aborts the process as soon as a checked
 * rule is broken. Get builds the single host, whose constructor sizes the audio buffers, creates
 * the instance and saves its state as the default. StartInput then puts that instance back to the
 * baseline or replaces it before an input runs. Calls go through Process, which counts allocations
 * around the plug-in's process call and afterwards scans the outputs; ProcessStereo is a
 * ready-made call on top of it. FillInputs writes the buffers those calls usually point at.
 */
#include "fuzz/fuzz_host.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "framework/vst3/iplug_vst3.h"
#include "fuzz/process_allocations.h"
#include "plugin/olvenna.h"

namespace olvenna::fuzz {

using namespace Steinberg;
using namespace Steinberg::Vst;

void Fail(const char* what, double detail) {
  std::fprintf(stderr, "fuzz invariant broken: %s (%g)\n", what, detail);
  std::abort();
}

namespace {

// Null arrays and null channels are skipped because the call stream passes them on purpose. A
// count or frame number of zero or less checks nothing.
template <typename Sample>
void CheckFinite(Sample* const* channels, int32 count, int32 frames) {
  if (!channels) return;
  for (int32 c = 0; c < count; ++c) {
    const Sample* x = channels[c];
    if (!x) continue;
    for (int32 i = 0; i < frames; ++i)
      if (!std::isfinite(x[i])) Fail("output sample not finite", double(x[i]));
  }
}

}  // namespace

// ---- component handler --------------------------------------------------------------

tresult PLUGIN_API CountingHandler::queryInterface(const TUID iid, void** obj) {
  return test::QueryOwn<IComponentHandler>(this, iid, obj);
}

// ---- the host ----------------------------------------------------------------------------

FuzzHost& FuzzHost::Get(const Baseline& baseline) {
  // Never destroyed: the fuzzer ends the process from anywhere.
  static FuzzHost* host = new FuzzHost(baseline);
  return *host;
}

// The buffers get their full size here and are never resized, so pointers from In64 and its
// siblings stay valid. The state is read before any input has run, otherwise edits by an input
// would become the default.
FuzzHost::FuzzHost(const Baseline& baseline) : mBaseline(baseline) {
  for (int c = 0; c < kMaxChannels; ++c) {
    mIn64[std::size_t(c)].assign(kMaxFrames, 0.0);
    mOut64[std::size_t(c)].assign(kMaxFrames, 0.0);
    mIn32[std::size_t(c)].assign(kMaxFrames, 0.0f);
    mOut32[std::size_t(c)].assign(kMaxFrames, 0.0f);
  }
  Create();
  test::MemoryStream stream;
  if (mComponent->getState(&stream) != kResultOk) Fail("no default state");
  mDefaultState = stream.Bytes();
}

void FuzzHost::Create() {
  auto plug = std::make_unique<Olvenna>();
  // The raw pointer must be taken before the move, which hands ownership to the wrapper.
  mPlug = plug.get();
  mObject = new IPlugVST3(std::move(plug));
  // The four interface pointers are views of the same object and take no reference of their own,
  // which is why Destroy releases only once.
  mComponent = static_cast<IComponent*>(mObject);
  mProcessor = static_cast<IAudioProcessor*>(mObject);
  mController = static_cast<IEditController*>(mObject);
  mUnits = static_cast<IUnitInfo*>(mObject);
  mComponent->initialize(&mHostApp);
  mController->setComponentHandler(&mHandler);
}

// The interface pointers still hold the old address afterwards, so Create has to follow before
// anything else uses them.
void FuzzHost::Destroy() {
  mComponent->setActive(false);
  mComponent->terminate();
  mComponent->release();
  mObject = nullptr;
  mPlug = nullptr;
}

void FuzzHost::StartInput(bool freshInstance) {
  if (freshInstance) {
    Destroy();
    Create();
    // Forces the next ordinary input through setupProcessing, even if the new instance already
    // reports the baseline rate and block size.
    mSetUp = false;
    return;  // as a host gets it: neither set up nor active
  }
  mComponent->setActive(false);
  // An input may have terminated the component: initialise it again.
  mComponent->terminate();
  mComponent->initialize(&mHostApp);
  mController->setComponentHandler(&mHandler);
  SpeakerArrangement stereo[1] = {SpeakerArr::kStereo};
  SpeakerArrangement stereoOut[1] = {SpeakerArr::kStereo};
  mProcessor->setBusArrangements(stereo, 1, stereoOut, 1);
  test::MemoryStream state(mDefaultState);
  if (mComponent->setState(&state) != kResultOk) Fail("default state refused");
  // A set-up recomputes the response; only one that changed is redone.
  if (mPlug->GetSampleRate() != mBaseline.rate || mPlug->GetBlockSize() != mBaseline.maxBlock ||
      mPlug->IsOfflineRendering() || !mSetUp) {
    ProcessSetup setup{kRealtime, kSample64, mBaseline.maxBlock, mBaseline.rate};
    if (mProcessor->setupProcessing(setup) != kResultOk) Fail("baseline set-up refused");
    mSetUp = true;
  }
}

void FuzzHost::FillInputs(std::uint32_t seed, int frames) {
  if (frames > kMaxFrames) frames = kMaxFrames;
  // What upstream plug-ins and hosts produce besides signal: non-finite
  // samples, finite ones far beyond full scale (1e300 is infinite in 32
  // bits), subnormal ones.
  static const double kNonFinite[] = {
      std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  static const double kHuge[] = {3e38, -3e38, 1e300, -DBL_MAX, FLT_MAX, 1.0000001e6, -2e6, 1e6};
  static const double kTiny[] = {DBL_TRUE_MIN, -1e-310, FLT_TRUE_MIN, -1e-40, DBL_MIN, -FLT_MIN / 2};
  // The top three bits choose the mode: seeds below 0x80000000 give 0 to 3, plain noise, and
  // 0x80000000 gives 4.
  const std::uint32_t mode = seed >> 29;
  // Xorshift never leaves zero, so the state is made odd to start with.
  std::uint32_t x = seed | 1u;
  for (int c = 0; c < kMaxChannels; ++c) {
    for (int i = 0; i < frames; ++i) {
      // xorshift32: cheap, and every value lands in [-1, 1].
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      double v = double(x) / 2147483648.0 - 1.0;
      // Half the seeds give noise alone; the others mix in one kind of bad
      // sample now and then, make every sample subnormal, or make the
      // whole call one bad value.
      const bool sprinkle = (x & 0x3F) == 0;
      // A sprinkle hits about one sample in 64. The table index comes from bits 8 and up, since
      // the low six bits are all zero whenever sprinkle is true.
      switch (mode) {
        case 4:
          if (sprinkle) v = kNonFinite[(x >> 8) % 4];
          break;
        case 5:
          if (sprinkle) v = kHuge[(x >> 8) % 8];
          break;
        case 6: v = kTiny[(x >> 8) % 6]; break;
        // Only the seed decides here, so all samples are equal: 0xE0000003 is odd and picks
        // kNonFinite[1].
        case 7: v = (seed & 1) ? kNonFinite[(seed >> 1) % 4] : kHuge[(seed >> 1) % 8]; break;
        default: break;
      }
      mIn64[std::size_t(c)][std::size_t(i)] = v;
      // Narrowing changes some values: -1e-310 becomes zero in the 32-bit buffer.
      mIn32[std::size_t(c)][std::size_t(i)] = float(v);
      // Overwrites results of the previous call, so an old bad sample is not blamed on this one.
      mOut64[std::size_t(c)][std::size_t(i)] = 0.25;
      mOut32[std::size_t(c)][std::size_t(i)] = 0.25f;
    }
  }
}

// numSamples is not clamped here; the caller must keep it within the buffers it passes, as the
// scan reads that many frames per channel.
tresult FuzzHost::Process(ProcessData& data) {
  tresult result;
  std::size_t allocations = 0;
  {
    ProcessAllocations scope;
    result = mProcessor->process(data);
    // Read while the scope is open; the scope closes before the checks, so the host's own work is
    // not counted.
    allocations = scope.Count();
  }
  if (allocations > 0 && !mPlug->IsOfflineRendering()) Fail("heap allocation inside process", double(allocations));
  if (result != kResultOk || data.numSamples <= 0 || !data.outputs) return result;
  // Bypassed, the output is the host's own input, bad samples and all.
  if (mPlug->IsBypassed()) return result;
  const int32 frames = data.numSamples;
  for (int32 b = 0; b < data.numOutputs; ++b) {
    const AudioBusBuffers& bus = data.outputs[b];
    // A sample size other than these two is not scanned, as neither pointer type would be known to
    // apply.
    if (data.symbolicSampleSize == kSample64) CheckFinite(bus.channelBuffers64, bus.numChannels, frames);
    if (data.symbolicSampleSize == kSample32) CheckFinite(bus.channelBuffers32, bus.numChannels, frames);
  }
  return result;
}


// Plays whatever the input buffers hold at the moment, zeros if nothing has filled them yet.
tresult FuzzHost::ProcessStereo(int32 frames, bool is64, IParameterChanges* changes) {
  if (frames > kMaxFrames) frames = kMaxFrames;
  double* in64[2] = {In64(0), In64(1)};
  double* out64[2] = {Out64(0), Out64(1)};
  float* in32[2] = {In32(0), In32(1)};
  float* out32[2] = {Out32(0), Out32(1)};
  AudioBusBuffers inBus, outBus;
  inBus.numChannels = outBus.numChannels = 2;
  if (is64) {
    inBus.channelBuffers64 = in64;
    outBus.channelBuffers64 = out64;
  } else {
    inBus.channelBuffers32 = in32;
    outBus.channelBuffers32 = out32;
  }
  ProcessData data;
  data.processMode = kRealtime;
  data.symbolicSampleSize = is64 ? kSample64 : kSample32;
  data.numSamples = frames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = changes;
  return Process(data);
}

}  // namespace olvenna::fuzz
