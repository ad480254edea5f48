// Fuzz target: a stream of host calls decoded from the input. Set-ups with
// any rate, block size, sample size and mode (refused ones included),
// activation, bus layouts, process calls of any length (0 and negative too)
// with null, partial, mono, surplus or in-place buffers and parameter
// changes with any value (NaN, infinities, denormals, out of range) at any
// offset, audio with NaN, infinities, huge or subnormal samples, program
// changes, bypass, flushes, the controller's own calls, state read and
// restored in between, and resets. Every process call is checked by the
// host (no allocation, finite output unless bypassed).

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "plugin/olvenna.h"

namespace olvenna::fuzz {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr Baseline kCallsBaseline{8000.0, 128};
constexpr int kMaxCalls = 64;
// Frames processed per input at most, so that an input stays fast.
constexpr int kFrameBudget = 1 << 16;
// The work of a response computation grows with the rate; rates above this
// one only scale the same code, so accepted rates are folded below it to
// keep an input within seconds (refused rates are passed as they are).
constexpr double kMaxFuzzedRate = 96000.0;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Rate(FuzzInput& in) {
  // Low rates are the most frequent: they keep the responses cheap.
  static const double kRates[] = {8000.0,  8000.0, 11025.0,  16000.0,  22050.0,  22050.0, 44100.0, 48000.0,
                                  96000.0, 0.0,    -44100.0, 7999.999, 768000.5, 1e300,   kInf,    kNaN};
  const std::uint8_t how = in.U8();
  double rate = how < 0xC0 ? in.Pick(kRates) : in.RawDouble();
  if (rate >= 8000.0 && rate <= 768000.0 && rate > kMaxFuzzedRate)
    rate = 8000.0 + std::fmod(rate, kMaxFuzzedRate - 8000.0);
  return rate;
}

int32 Block(FuzzInput& in) {
  static const int32 kBlocks[] = {512,
                                  256,
                                  64,
                                  1,
                                  2,
                                  3,
                                  100,
                                  128,
                                  1024,
                                  4096,
                                  65536,
                                  0,
                                  -1,
                                  65537,
                                  std::numeric_limits<int32>::max(),
                                  std::numeric_limits<int32>::min()};
  const std::uint8_t how = in.U8();
  if (how < 0xC0) return in.Pick(kBlocks);
  if (how < 0xF0) return int32(in.U32() % 65536u) + 1;
  return in.I32();
}

double Value(FuzzInput& in) {
  static const double kValues[] = {0.0,          1.0,   0.5,          -0.0,          kNaN,     -kNaN,
                                   kInf,         -kInf, DBL_TRUE_MIN, -DBL_TRUE_MIN, DBL_MIN,  1.0 + DBL_EPSILON,
                                   -DBL_EPSILON, 2.0,   -1.0,         DBL_MAX,       -DBL_MAX, 1.0 - DBL_EPSILON,
                                   0.9999999,    1e-310};
  const std::uint8_t how = in.U8();
  if (how < 0x60) return in.Pick(kValues);
  if (how < 0xE0) return in.U16() / 65535.0;
  return in.RawDouble();
}

ParamID Id(FuzzInput& in) {
  const std::uint8_t b = in.U8();
  if (b < 46 * 4) return ParamID(b % 46);
  if (b < 0xD8) return kVst3PresetParamId;
  if (b < 0xF0) return kVst3BypassParamId;
  return in.U32();
}

int32 Frames(FuzzInput& in, int32 block) {
  const std::uint8_t how = in.U8();
  switch (how & 7) {
    case 0: return 0;
    case 1: return block > 0 && block <= FuzzHost::kMaxFrames ? block : 64;
    case 2: return -int32(in.U8());
    default: return int32(in.U16() % (FuzzHost::kMaxFrames + 1));
  }
}

void FillChanges(FuzzInput& in, FixedParamChanges& changes) {
  changes.Clear();
  const int queues = in.U8() % 6;
  for (int q = 0; q < queues; ++q) {
    const ParamID id = Id(in);
    const int points = 1 + in.U8() % 3;
    for (int p = 0; p < points; ++p) {
      const std::uint8_t how = in.U8();
      const int32 offset = how < 0x80 ? int32(how) : how < 0xF0 ? int32(in.U16()) : in.I32();
      changes.Add(id, Value(in), offset);
    }
  }
}

// What the fuzzer may vary about a process call's buffers.
struct Layout {
  int32 sampleSize = kSample64;
  int32 numInputs = 1, numOutputs = 1;
  int32 inChannels = 2, outChannels = 2;
  bool nullInArray = false, nullOutArray = false, nullBusArrays = false;
  std::uint8_t nullInChannels = 0, nullOutChannels = 0;  // one bit per channel
  bool inPlace = false;
};

Layout DecodeLayout(FuzzInput& in) {
  Layout l;
  const std::uint8_t a = in.U8();
  if ((a & 0x0F) == 0) return l;  // the common case: stereo, 64 bit
  static const int32 kSizes[] = {kSample64, kSample32, kSample32, 2};
  l.sampleSize = kSizes[(a >> 4) & 3];
  l.inPlace = (a & 0x40) != 0;
  const std::uint8_t b = in.U8();
  l.inChannels = b & 7;
  l.outChannels = (b >> 3) & 7;
  if (l.inChannels > FuzzHost::kMaxChannels) l.inChannels = 2;
  if (l.outChannels > FuzzHost::kMaxChannels) l.outChannels = 2;
  l.numInputs = (b & 0x40) ? 0 : 1;
  l.numOutputs = (b & 0x80) ? 0 : 1;
  const std::uint8_t c = in.U8();
  l.nullInArray = (c & 1) != 0;
  l.nullOutArray = (c & 2) != 0;
  l.nullBusArrays = (c & 4) != 0;
  if (c & 8) {
    l.nullInChannels = in.U8();
    l.nullOutChannels = in.U8();
  }
  return l;
}

class CallStream {
 public:
  explicit CallStream(FuzzHost& host) : mHost(host) {}

  void Run(FuzzInput& in) {
    for (int call = 0; call < kMaxCalls && !in.Empty() && mFramesLeft > 0; ++call) Step(in);
    // Whatever the stream left, the instance still plays.
    mHost.Component()->setActive(true);
    mHost.ProcessStereo(256, true);
  }

 private:
  void Step(FuzzInput& in) {
    switch (in.U8() % 16) {
      case 0: Setup(in); break;
      case 1: mHost.Component()->setActive(in.Bit()); break;
      case 2:
      case 3:
      case 4:
      case 5: Process(in); break;
      case 6: Flush(in); break;
      case 7: StateRoundTrip(in); break;
      case 8: Reset(); break;
      case 9: Buses(in); break;
      case 10: Controller(in); break;
      case 11: Texts(in); break;
      case 12: mHost.Plug().WaitForIrWorker(); break;  // lets the worker's result land
      case 13: mHost.Processor()->setProcessing(in.Bit()); break;
      case 14: Restart(in); break;
      default: Queries(); break;
    }
  }

  void Setup(FuzzInput& in) {
    static const int32 kModes[] = {kRealtime, kRealtime, kOffline, kPrefetch, 7};
    static const int32 kSizes[] = {kSample64, kSample32, 2};
    ProcessSetup setup{in.Pick(kModes), in.Pick(kSizes), Block(in), Rate(in)};
    if (mHost.Processor()->setupProcessing(setup) == kResultOk) mBlock = setup.maxSamplesPerBlock;
  }

  void Process(FuzzInput& in) {
    const Layout l = DecodeLayout(in);
    const int32 frames = Frames(in, mBlock);
    FillChanges(in, mChanges);
    const bool report = in.Bit();
    mHost.FillInputs(in.U32(), frames);
    mFramesLeft -= frames > 0 ? frames : 1;

    void* inPtrs[FuzzHost::kMaxChannels] = {};
    void* outPtrs[FuzzHost::kMaxChannels] = {};
    const bool is32 = l.sampleSize == kSample32;
    for (int c = 0; c < FuzzHost::kMaxChannels; ++c) {
      inPtrs[c] = is32 ? static_cast<void*>(mHost.In32(c)) : static_cast<void*>(mHost.In64(c));
      outPtrs[c] = l.inPlace ? inPtrs[c]
                   : is32    ? static_cast<void*>(mHost.Out32(c))
                             : static_cast<void*>(mHost.Out64(c));
      if (l.nullInChannels & (1u << c)) inPtrs[c] = nullptr;
      if (l.nullOutChannels & (1u << c)) outPtrs[c] = nullptr;
    }
    AudioBusBuffers inBus, outBus;
    inBus.numChannels = l.inChannels;
    outBus.numChannels = l.outChannels;
    if (is32) {
      inBus.channelBuffers32 = l.nullInArray ? nullptr : reinterpret_cast<float**>(inPtrs);
      outBus.channelBuffers32 = l.nullOutArray ? nullptr : reinterpret_cast<float**>(outPtrs);
    } else {
      inBus.channelBuffers64 = l.nullInArray ? nullptr : reinterpret_cast<double**>(inPtrs);
      outBus.channelBuffers64 = l.nullOutArray ? nullptr : reinterpret_cast<double**>(outPtrs);
    }
    ProcessData data;
    data.processMode = kRealtime;
    data.symbolicSampleSize = l.sampleSize;
    data.numSamples = frames;
    data.numInputs = l.numInputs;
    data.numOutputs = l.numOutputs;
    data.inputs = l.nullBusArrays ? nullptr : &inBus;
    data.outputs = l.nullBusArrays ? nullptr : &outBus;
    data.inputParameterChanges = &mChanges;
    mOut.Clear();
    data.outputParameterChanges = report ? &mOut : nullptr;
    mHost.Process(data);
  }

  void Flush(FuzzInput& in) {
    FillChanges(in, mChanges);
    ProcessData data;
    data.symbolicSampleSize = kSample64;
    data.numSamples = 0;
    data.inputParameterChanges = &mChanges;
    mOut.Clear();
    data.outputParameterChanges = &mOut;
    mHost.Process(data);
  }

  void StateRoundTrip(FuzzInput& in) {
    test::MemoryStream saved;
    if (mHost.Component()->getState(&saved) != kResultOk) Fail("getState failed");
    std::vector<std::uint8_t> bytes = saved.Bytes();
    if (bytes.size() != mHost.Plug().StateSize()) Fail("stored state has the wrong size", double(bytes.size()));
    // Restored as read, or with a few bytes changed or cut off.
    const std::uint8_t how = in.U8();
    if (how & 1) {
      const int edits = in.U8() % 4;
      for (int e = 0; e < edits; ++e) bytes[in.U16() % bytes.size()] = in.U8();
    }
    if (how & 2) bytes.resize(in.U16() % (bytes.size() + 8));
    test::MemoryStream restore(bytes);
    mHost.Component()->setState(&restore);
  }

  void Reset() {
    mHost.Component()->setActive(false);
    mHost.Component()->setActive(true);
  }

  void Buses(FuzzInput& in) {
    static const SpeakerArrangement kArrangements[] = {SpeakerArr::kStereo, SpeakerArr::kMono, SpeakerArr::kEmpty,
                                                       SpeakerArr::k51};
    SpeakerArrangement ins[1] = {in.Pick(kArrangements)};
    SpeakerArrangement outs[1] = {in.Pick(kArrangements)};
    mHost.Processor()->setBusArrangements(ins, 1, outs, 1);
    mHost.Component()->activateBus(kAudio, in.Bit() ? kInput : kOutput, int32(in.U8() % 3) - 1, in.Bit());
  }

  void Controller(FuzzInput& in) {
    const ParamID id = Id(in);
    const double v = Value(in);
    mHost.Controller()->setParamNormalized(id, v);
    const double got = mHost.Controller()->getParamNormalized(id);
    if (std::isnan(got)) Fail("a parameter's normalised value is NaN");
    mHost.Controller()->normalizedParamToPlain(id, v);
    mHost.Controller()->plainParamToNormalized(id, Value(in));
  }

  void Texts(FuzzInput& in) {
    const ParamID id = Id(in);
    String128 text{};
    if (mHost.Controller()->getParamStringByValue(id, Value(in), text) == kResultOk) {
      ParamValue back = 0.0;
      mHost.Controller()->getParamValueByString(id, text, back);
    }
  }

  void Restart(FuzzInput& in) {
    // A host that closes and reopens the component without destroying it.
    mHost.Component()->setActive(false);
    mHost.Component()->terminate();
    mHost.Component()->initialize(mHost.HostContext());
    if (in.Bit()) mHost.Controller()->setComponentHandler(&mHost.Handler());
  }

  void Queries() {
    mHost.Processor()->getLatencySamples();
    mHost.Processor()->getTailSamples();
    ParameterInfo info;
    const int32 count = mHost.Controller()->getParameterCount();
    for (int32 i = 0; i < count; ++i) mHost.Controller()->getParameterInfo(i, info);
  }

  FuzzHost& mHost;
  FixedParamChanges mChanges;
  FixedParamChanges mOut;
  int32 mBlock = kCallsBaseline.maxBlock;
  int mFramesLeft = kFrameBudget;
};

}  // namespace
}  // namespace olvenna::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace olvenna::fuzz;
  FuzzHost& host = FuzzHost::Get(kCallsBaseline);
  FuzzInput in(data, size);
  // Now and then an instance as a host gets it, never set up; otherwise set
  // up, and active or not.
  const std::uint8_t start = in.U8();
  host.StartInput(start == 0xA5);
  if (start != 0xA5 && (start & 1)) host.Component()->setActive(true);
  CallStream(host).Run(in);
  return 0;
}
