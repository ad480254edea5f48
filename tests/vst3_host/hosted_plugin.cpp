/*
 * Creates one plug-in instance from the module's factory and drives it through its VST3
 * interfaces, reporting setup problems as test failures. The constructor collects the interfaces
 * and initialises the component; Prepare must then run before audio is processed, and Destroy
 * undoes it all in reverse. Process and Process32 share RunProcess, which wraps the caller's
 * vectors in bus structures without copying samples. Flush sends parameter changes with no audio,
 * and SetNormalised is built on it. StateBytes and StateValues write and read the stored state's
 * byte layout independently of the plug-in.
 */
#include "vst3_host/hosted_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace olvenna::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

LoadedModule& Module() {
  // A function-local static: the module is loaded by the first call and unloaded when the program
  // exits.
  static LoadedModule module;
  return module;
}

const TUID& PluginClassId() {
  // The casts are needed because values above 0x7F do not fit a signed char, and brace
  // initialisation rejects narrowing constants.
  static const TUID id = {char(0x0D), char(0xE7), char(0xAE), char(0xF2), char(0xDE), char(0x00),
                          char(0x4E), char(0x4F), char(0x00), char(0x00), char(0x54), char(0x77),
                          char(0x7A), char(0x4F), char(0x6C), char(0x76)};
  return id;
}

// ---- one instance -------------------------------------------------------------------

HostedPlugin::HostedPlugin(LoadedModule& module) {
  // Returning early leaves mComponent null, which Destroy takes as nothing to undo.
  IPluginFactory* factory = module.Factory();
  if (!factory) {
    ADD_FAILURE() << "no factory";
    return;
  }
  void* obj = nullptr;
  if (factory->createInstance(PluginClassId(), IComponent::iid, &obj) != kResultOk || !obj) {
    ADD_FAILURE() << "createInstance failed";
    return;
  }
  mComponent = static_cast<IComponent*>(obj);
  // Each successful query takes a reference of its own, which Destroy releases separately from the
  // component's.
  if (mComponent->queryInterface(IAudioProcessor::iid, &obj) == kResultOk)
    mProcessor = static_cast<IAudioProcessor*>(obj);
  if (mComponent->queryInterface(IEditController::iid, &obj) == kResultOk)
    mController = static_cast<IEditController*>(obj);
  if (mComponent->queryInterface(IUnitInfo::iid, &obj) == kResultOk) mUnits = static_cast<IUnitInfo*>(obj);
  if (!mProcessor || !mController || !mUnits) {
    ADD_FAILURE() << "an interface is missing";
  }
  EXPECT_EQ(mComponent->initialize(&mHost), kResultOk);
  if (mController) {
    EXPECT_EQ(mController->setComponentHandler(&mHandler), kResultOk);
  }
}

HostedPlugin::~HostedPlugin() { Destroy(); }

// The component is deactivated before it is terminated, and its own reference goes last. The
// pointers are nulled so that a second call, such as the destructor's, returns at once. mHost and
// mHandler are members and so outlive this call, which matters because the plug-in may still use
// them while terminating.
void HostedPlugin::Destroy() {
  if (!mComponent) return;
  if (mActive) mComponent->setActive(false);
  mActive = false;
  mComponent->terminate();
  for (FUnknown* p : std::initializer_list<FUnknown*>{mUnits, mController, mProcessor})
    if (p) p->release();
  mComponent->release();
  mComponent = nullptr;
  mProcessor = nullptr;
  mController = nullptr;
  mUnits = nullptr;
}

tresult HostedPlugin::Prepare(double rate, int maxBlock, int sampleSize, int32 processMode) {
  // VST3 allows setupProcessing only while the component is inactive, so a repeated Prepare has to
  // deactivate first.
  if (mActive) mComponent->setActive(false);
  ProcessSetup setup{processMode, sampleSize, maxBlock, rate};
  mProcessMode = processMode;
  const tresult result = mProcessor->setupProcessing(setup);
  // Activation is tried whatever the setup returned; the caller sees the setup's result, and
  // mActive records whether activation worked.
  mActive = mComponent->setActive(true) == kResultOk;
  return result;
}

namespace {

// `offset` moves every channel pointer, so a long buffer can be processed in successive blocks:
// offset 512 with 256 frames covers samples 512 to 767. The vectors must hold at least offset +
// nFrames samples. At most 8 channels a side are passed on.
template <typename Sample>
tresult RunProcess(IAudioProcessor* processor, int32 processMode, int32 sampleSize,
                   std::vector<std::vector<Sample>>& in, std::vector<std::vector<Sample>>& out, int nFrames,
                   ParamChanges* changes, int offset, uint64& outSilence) {
  // Fixed arrays: the harness must not allocate around the process call.
  std::array<Sample*, 8> inPtrs{}, outPtrs{};
  for (std::size_t c = 0; c < in.size() && c < inPtrs.size(); ++c) inPtrs[c] = in[c].data() + offset;
  for (std::size_t c = 0; c < out.size() && c < outPtrs.size(); ++c) outPtrs[c] = out[c].data() + offset;
  AudioBusBuffers inBus, outBus;
  inBus.numChannels = int32(std::min(in.size(), inPtrs.size()));
  outBus.numChannels = int32(std::min(out.size(), outPtrs.size()));
  // The 32 and 64 bit pointers share a union in AudioBusBuffers, so just the member matching the
  // sample type is set.
  if constexpr (sizeof(Sample) == 8) {
    inBus.channelBuffers64 = inPtrs.data();
    outBus.channelBuffers64 = outPtrs.data();
  } else {
    inBus.channelBuffers32 = inPtrs.data();
    outBus.channelBuffers32 = outPtrs.data();
  }
  ProcessData data;
  data.processMode = processMode;
  data.symbolicSampleSize = sampleSize;
  data.numSamples = nFrames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = changes;
  // Cleared before the call, so that flags read afterwards were set by the plug-in in this block.
  outBus.silenceFlags = 0;
  const tresult result = processor->process(data);
  outSilence = outBus.silenceFlags;
  return result;
}

// Shifting puts the lowest byte first whatever the machine's byte order: 0x01020304 in 4 bytes
// becomes 04 03 02 01.
void AppendLe(std::vector<std::uint8_t>& out, std::uint64_t bits, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(bits >> (8 * i)));
}

}  // namespace

tresult HostedPlugin::Process(std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
                              int nFrames, ParamChanges* changes, int offset) {
  return RunProcess(mProcessor, mProcessMode, kSample64, in, out, nFrames, changes, offset, mOutputSilence);
}

tresult HostedPlugin::Process32(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
                                int nFrames, ParamChanges* changes, int offset) {
  return RunProcess(mProcessor, mProcessMode, kSample32, in, out, nFrames, changes, offset, mOutputSilence);
}

tresult HostedPlugin::Flush(ParamChanges& changes, ParamChanges* out) {
  ProcessData data;
  data.symbolicSampleSize = kSample64;
  // Zero samples and no buses mark the call as a parameter flush; ProcessData's constructor leaves
  // the bus counts at 0 and their pointers null.
  data.numSamples = 0;
  data.inputParameterChanges = &changes;
  data.outputParameterChanges = out;
  return mProcessor->process(data);
}

void HostedPlugin::SetNormalised(ParamID id, double value) {
  ParamChanges changes;
  changes.Add(id, value);
  EXPECT_EQ(Flush(changes), kResultOk);
}

std::vector<std::uint8_t> HostedPlugin::GetState() {
  MemoryStream stream;
  EXPECT_EQ(mComponent->getState(&stream), kResultOk);
  return stream.Bytes();
}

tresult HostedPlugin::SetState(const std::vector<std::uint8_t>& bytes) {
  MemoryStream stream(bytes);
  return mComponent->setState(&stream);
}

double HostedPlugin::Plain(ParamID id) {
  return mController->normalizedParamToPlain(id, mController->getParamNormalized(id));
}

// Writes as many values as it is given, without padding, so tests can build short states too. 46
// values give 46 * 8 + 4 = 372 bytes.
std::vector<std::uint8_t> StateBytes(const std::vector<double>& values, std::int32_t bypass) {
  std::vector<std::uint8_t> out;
  for (double v : values) AppendLe(out, std::bit_cast<std::uint64_t>(v), 8);
  AppendLe(out, std::uint32_t(bypass), 4);
  return out;
}

std::vector<double> StateValues(const std::vector<std::uint8_t>& bytes) {
  std::vector<double> values;
  // Stops before an incomplete double, so 20 bytes give 2 values. The limit of 46 keeps whatever
  // follows the parameters from being read as more of them.
  for (std::size_t at = 0; at + 8 <= bytes.size() && values.size() < 46; at += 8) {
    std::uint64_t bits = 0;
    // Starts at the highest byte, which is stored last, and shifts it up as the lower ones join.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[at + std::size_t(i)];
    values.push_back(std::bit_cast<double>(bits));
  }
  return values;
}

}  // namespace olvenna::test
