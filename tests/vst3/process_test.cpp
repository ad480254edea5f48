// Buses, processing set-up and the process call: parameter changes, audio
// in 32 and 64 bits, bypass, no latency, and the convolution a host
// measures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "plugin/param_table.h"
#include "support/alloc_counter.h"
#include "support/output_stage_reference.h"
#include "support/sanitizer_build.h"
#include "support/synthesised_ir.h"
#include "synth/ir_job.h"
#include "vst3/host_audio.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;


TEST(Vst3Process, BusesAndArrangements) {
  HostedPlugin plugin;
  IComponent* c = plugin.Component();
  IAudioProcessor* p = plugin.Processor();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
  BusInfo bus;
  ASSERT_EQ(c->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
  EXPECT_EQ(bus.channelCount, 2);
  EXPECT_EQ(bus.busType, kMain);
  EXPECT_EQ(bus.flags, uint32(BusInfo::kDefaultActive));
  EXPECT_EQ(bus.name[0], 'M');
  ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
  EXPECT_EQ(bus.channelCount, 2);
  EXPECT_EQ(bus.name[0], 'O');
  EXPECT_NE(c->getBusInfo(kAudio, kInput, 1, bus), kResultOk);
  EXPECT_NE(c->getBusInfo(kEvent, kInput, 0, bus), kResultOk);

  struct Request {
    SpeakerArrangement in, out;
    tresult result;
  };
  const Request requests[] = {
      {SpeakerArr::kStereo, SpeakerArr::kMono, kResultFalse},  // stereo in, mono out
      {SpeakerArr::kMono, SpeakerArr::kStereo, kResultFalse},
      {SpeakerArr::k51, SpeakerArr::k51, kResultFalse},
      {SpeakerArr::kStereoSurround, SpeakerArr::kStereoSurround, kResultFalse},
      {SpeakerArr::kMono, SpeakerArr::kMono, kResultTrue},
      {SpeakerArr::kStereo, SpeakerArr::kMono, kResultFalse},  // refused: mono stays
      {SpeakerArr::kStereo, SpeakerArr::kStereo, kResultTrue},
  };
  SpeakerArrangement current = SpeakerArr::kStereo;
  for (const Request& r : requests) {
    SpeakerArrangement in = r.in, out = r.out;
    EXPECT_EQ(p->setBusArrangements(&in, 1, &out, 1), r.result);
    if (r.result == kResultTrue) current = r.in;
    SpeakerArrangement got = 0;
    ASSERT_EQ(p->getBusArrangement(kInput, 0, got), kResultOk);
    EXPECT_EQ(got, current);
    ASSERT_EQ(p->getBusArrangement(kOutput, 0, got), kResultOk);
    EXPECT_EQ(got, current);
  }
  SpeakerArrangement two[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
  EXPECT_EQ(p->setBusArrangements(two, 2, two, 1), kResultFalse);

  EXPECT_EQ(p->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(p->canProcessSampleSize(kSample64), kResultTrue);
  EXPECT_EQ(p->canProcessSampleSize(2), kResultFalse);
  EXPECT_EQ(plugin.Prepare(48000, 256, 2), kResultFalse);
}

// No latency at any set-up: the output needs no compensation, so a block
// size the user changes changes nothing the host must know of.
TEST(Vst3Process, LatencyIsZeroAtEverySetUp) {
  HostedPlugin plugin;
  IAudioProcessor* p = plugin.Processor();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getLatencySamples(), 0u);  // before set-up
  for (const auto& [rate, block] : {std::pair{48000.0, 256}, std::pair{48000.0, 1024}, std::pair{44100.0, 1},
                                    std::pair{96000.0, 4096}, std::pair{48000.0, 256}}) {
    ASSERT_EQ(plugin.Prepare(rate, block), kResultOk);
    EXPECT_EQ(p->getLatencySamples(), 0u) << rate << " Hz, block " << block;
  }
  EXPECT_TRUE(plugin.Handler().mRestarts.empty());
}

// The tail stays what hosts were told while the output lagged by a block
// (a bounce or freeze ends where it did): the response, the delays and one
// block past them.
TEST(Vst3Process, TailIsResponsePlusDelaysPlusOneBlock) {
  // Rate and block must match the Prepare call below, or the two lengths would not be comparable.
  const std::size_t irLength = SynthesisedIr(DefaultParamValues(), 48000, 256).size();
  HostedPlugin plugin;
  ASSERT_EQ(plugin.Prepare(48000, 256), kResultOk);
  EXPECT_EQ(plugin.Processor()->getTailSamples(), irLength + 256);
  plugin.SetNormalised(kTimeDelay, 0.1);   // 100 ms
  plugin.SetNormalised(kStereoHaas, 0.3);  // -20 ms
  // The delays add up by size, not by sign: 100 ms + 20 ms = 120 ms, at 48 frames per millisecond
  // 5760 frames on top of the response and the block.
  EXPECT_EQ(plugin.Processor()->getTailSamples(), irLength + 120 * 48 + 256);
}

// The default values' response, both channels, in host calls of 100 frames
// (fewer than announced and not dividing it), from the impulse's frame on.
TEST(Vst3Process, ImpulseGivesTheResponseInCallsOfAnySize) {
  constexpr int kRate = 48000, kBlock = 256;
  HostedPlugin plugin;
  ASSERT_EQ(plugin.Prepare(kRate, kBlock), kResultOk);
  ASSERT_EQ(plugin.Processor()->getLatencySamples(), 0u);
  ExpectImpulseGives(plugin, Defaults(), kRate, kBlock, 0, 100);
}

// The output stage as a host reaches it: values restored from a state
// before set-up, no room on, different noise on the two channels; both
// outputs are what the parameters' meanings make of the input, after the
// latency the plug-in reports.
TEST(Vst3Process, OutputStageShapesEachChannel) {
  constexpr int kRate = 48000, kBlock = 128, kFrames = 8000;
  std::vector<double> values = Defaults();
  for (int k = 0; k < kRoomCount; ++k) values[size_t(RoomEnableIndex(k))] = 0;
  const std::pair<int, double> settings[] = {{kTimeDelay, 2},      {kPan, 5},  {kStereoHaas, -3},
                                             {kMix, 0.6},          {kGain, 4}, {kStereoMidSide, -0.4},
                                             {kStereoLrPhase, 0.7}};
  for (auto [index, value] : settings) values[size_t(index)] = value;
  HostedPlugin plugin;
  ASSERT_EQ(plugin.SetState(StateBytes(values, 0)), kResultOk);
  ASSERT_EQ(plugin.Prepare(kRate, kBlock), kResultOk);
  const int latency = int(plugin.Processor()->getLatencySamples());
  Buffers in = Noise(2, kFrames, 21), out(2, std::vector<double>(kFrames));
  RunInCalls(plugin, in, out, 100);
  const StereoReference want = OutputStageReference(ToParamValues(values), kRate, in[0], in[1]);
  for (int n = 0; n < kFrames; ++n) {
    const int k = n - latency;
    ASSERT_NEAR(out[0][size_t(n)], k < 0 ? 0.0 : want.left[size_t(k)], kOutputStageTolerance) << "left, frame " << n;
    ASSERT_NEAR(out[1][size_t(n)], k < 0 ? 0.0 : want.right[size_t(k)], kOutputStageTolerance)
        << "right, frame " << n;
  }
}

// What a host measures: output frame n holds the response to every input
// frame up to n, for any calls the host makes. An impulse, then noise, against
// direct convolution in double with the response synthesised for the values,
// at 44.1, 48 and 96 kHz, in calls of the announced block, of fewer frames,
// of varying counts (more than announced, too), and of single frames.
TEST(Vst3Process, OutputIsTheConvolutionWithNoLatencyForAnyCalls) {
  constexpr int kBlock = 512;
  const std::vector<double> values = PresetValues("Medium-room");
  struct Case {
    double rate;
    const char* calls;
  };
  const Case cases[] = {{44100, "fixed"},   {48000, "fixed"},   {96000, "fixed"}, {48000, "fewer"},
                        {44100, "varying"}, {96000, "varying"}, {48000, "single"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.calls << " calls");
    HostedPlugin plugin;
    ASSERT_EQ(plugin.SetState(StateBytes(values, 0)), kResultOk);
    ASSERT_EQ(plugin.Prepare(c.rate, kBlock), kResultOk);
    ASSERT_EQ(plugin.Processor()->getLatencySamples(), 0u);
    const std::vector<float> ir = SynthesisedIr(ToParamValues(values), int(c.rate), kBlock);
    const int frames = int(ir.size()) + 20000;
    Buffers in(2, std::vector<double>(size_t(frames), 0.0)), out = in;
    in[0][0] = in[1][0] = 1.0;  // the impulse
    const Buffers noise = Noise(2, 8000, 31);
    for (int ch = 0; ch < 2; ++ch)
      std::copy(noise[size_t(ch)].begin(), noise[size_t(ch)].end(), in[size_t(ch)].begin() + long(ir.size()) + 3000);
    const std::string kind = c.calls;
    std::mt19937 rng(5);
    for (int at = 0; at < frames;) {
      int n = kBlock;
      if (kind == "fewer") n = 100;
      if (kind == "varying") n = std::uniform_int_distribution<int>(0, 700)(rng);
      if (kind == "single") n = 1;
      n = std::min(n, frames - at);
      ASSERT_EQ(plugin.Process(in, out, n, nullptr, at), kResultOk);
      at += n;
    }
    ExpectConvolution(in, out, ir, 4096);
    if (HasFailure()) return;
  }
}

// After a swap the response swapped out rings out on the input it had
// heard and the new one sounds from the call that changed it (offline, where
// a change is computed before that call's audio), with no latency.
TEST(Vst3Process, AfterASwapTheOldResponseRingsOutAndTheNewOneSounds) {
  constexpr int kRate = 48000, kBlock = 256;
  std::vector<double> before = PresetValues("Medium-room"), after = before;
  after[kHighDecay] = 40;
  HostedPlugin plugin;
  ASSERT_EQ(plugin.SetState(StateBytes(before, 0)), kResultOk);
  ASSERT_EQ(plugin.Prepare(kRate, kBlock, kSample64, kOffline), kResultOk);
  const std::vector<float> a = SynthesisedIr(ToParamValues(before), kRate, kBlock);
  const std::vector<float> b = SynthesisedIr(ToParamValues(after), kRate, kBlock);
  const int swapAt = 30 * 100, frames = swapAt + int(std::max(a.size(), b.size())) + 2000;
  Buffers in = Noise(2, frames, 41), out(2, std::vector<double>(size_t(frames)));
  for (int ch = 0; ch < 2; ++ch) std::fill(in[size_t(ch)].begin() + swapAt + 4000, in[size_t(ch)].end(), 0.0);
  const double decay = plugin.Controller()->plainParamToNormalized(kHighDecay, 40);
  RunInCalls(plugin, in, out, 100, [&](int at, ParamChanges& changes) {
    if (at == swapAt) changes.Add(kHighDecay, decay);
  });
  // The input before the swap through the old response, the rest through the new.
  Buffers early = in, late = in;
  for (int ch = 0; ch < 2; ++ch) {
    std::fill(early[size_t(ch)].begin() + swapAt, early[size_t(ch)].end(), 0.0);
    std::fill(late[size_t(ch)].begin(), late[size_t(ch)].begin() + swapAt, 0.0);
  }
  ExpectConvolution({{{&early[0], &a}, {&late[0], &b}}, {{&early[1], &a}, {&late[1], &b}}}, out, swapAt - 500, 3000);
}

// A changed setting ramps over one block (the announced largest) whatever
// the frame counts of the calls, as one ramp across as many calls as it
// takes: no step where a call ends (the wet gain here, with no room, so that
// the output is the input times the gain applied).
TEST(Vst3Process, ChangesRampOverOneBlockAtAnyFrameCount) {
  constexpr int kRate = 48000, kBlock = 512, kFrames = 4000;
  std::vector<double> values = Defaults();
  for (int k = 0; k < kRoomCount; ++k) values[size_t(RoomEnableIndex(k))] = 0;
  for (int call : {kBlock, 37, 1}) {
    SCOPED_TRACE(testing::Message() << "calls of " << call);
    HostedPlugin plugin;
    ASSERT_EQ(plugin.SetState(StateBytes(values, 0)), kResultOk);
    ASSERT_EQ(plugin.Prepare(kRate, kBlock), kResultOk);
    Buffers in = Noise(2, kFrames, 51), out(2, std::vector<double>(kFrames));
    const double normalised = plugin.Controller()->plainParamToNormalized(kGain, -12.0);
    int changedAt = -1;
    RunInCalls(plugin, in, out, call, [&](int at, ParamChanges& changes) {
      if (changedAt < 0 && at >= 1000) changes.Add(kGain, normalised), changedAt = at;
    });
    const double to = std::pow(10.0, -12.0 / 20.0);
    for (int n = 0; n < kFrames; ++n) {
      const double t = std::clamp(double(n - changedAt) / kBlock, 0.0, 1.0);
      const double gain = 1.0 + t * (to - 1.0);
      ASSERT_NEAR(out[0][size_t(n)], in[0][size_t(n)] * gain, 2e-6) << n;
      ASSERT_NEAR(out[1][size_t(n)], in[1][size_t(n)] * gain, 2e-6) << n;
    }
  }
}

TEST(Vst3Process, ThirtyTwoAndSixtyFourBitGiveTheSameAudio) {
  constexpr int kFrames = 6000;
  const Buffers noise = Noise(2, kFrames, 3);

  HostedPlugin p64;
  ASSERT_EQ(p64.Prepare(44100, 300, kSample64), kResultOk);
  Buffers in64 = noise, out64(2, std::vector<double>(kFrames));
  RunInCalls(p64, in64, out64, 300);

  HostedPlugin p32;
  ASSERT_EQ(p32.Prepare(44100, 300, kSample32), kResultOk);
  std::vector<std::vector<float>> in32(2), out32(2, std::vector<float>(kFrames));
  for (int ch = 0; ch < 2; ++ch)
    in32[std::size_t(ch)].assign(noise[std::size_t(ch)].begin(), noise[std::size_t(ch)].end());
  for (int at = 0; at < kFrames; at += 300) ASSERT_EQ(p32.Process32(in32, out32, 300, nullptr, at), kResultOk);

  double energy = 0.0;
  for (int ch = 0; ch < 2; ++ch) {
    for (int n = 0; n < kFrames; ++n) {
      const double a = out64[std::size_t(ch)][std::size_t(n)];
      ASSERT_NEAR(double(out32[std::size_t(ch)][std::size_t(n)]), a, 1e-6 * (1.0 + std::fabs(a))) << ch << " " << n;
      energy += a * a;
    }
  }
  EXPECT_GT(energy, 1.0);  // the comparison was not between two silences
}

TEST(Vst3Process, BypassPassesTheInputUndelayed) {
  constexpr int kFrames = 4000, kCall = 100;
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "stereo");
    HostedPlugin plugin;
    if (mono) {
      SpeakerArrangement arr = SpeakerArr::kMono;
      ASSERT_EQ(plugin.Processor()->setBusArrangements(&arr, 1, &arr, 1), kResultTrue);
    }
    ASSERT_EQ(plugin.Prepare(48000, 256), kResultOk);
    Buffers in = Noise(mono ? 1 : 2, kFrames, 5), out(in.size(), std::vector<double>(kFrames));
    // Bypassed, then processing, then bypassed again.
    RunInCalls(plugin, in, out, kCall, [](int at, ParamChanges& changes) {
      if (at == 0) changes.Add(kBypassId, 1.0);
      if (at == 1000) changes.Add(kBypassId, 0.0);
      if (at == 2000) changes.Add(kBypassId, 1.0);
    });
    for (std::size_t ch = 0; ch < in.size(); ++ch) {
      for (int n = 0; n < kFrames; ++n) {
        if (n >= 1000 && n < 2000) continue;  // the plug-in's own output
        ASSERT_EQ(out[ch][std::size_t(n)], in[ch][std::size_t(n)]) << ch << " " << n;
      }
    }
  }
}

TEST(Vst3Process, FlushAppliesChangesAndTouchesNoAudio) {
  HostedPlugin plugin;
  ASSERT_EQ(plugin.Prepare(44100, 128), kResultOk);
  // The output is filled with 7.0 as a marker; any write during the flush, even of silence, would
  // show.
  Buffers in(2, std::vector<double>(128, 0.5)), out(2, std::vector<double>(128, 7.0));
  ParamChanges changes;
  changes.Add(kGain, 1.0);
  ASSERT_EQ(plugin.Process(in, out, 0, &changes), kResultOk);  // zero samples
  EXPECT_EQ(plugin.Controller()->getParamNormalized(kGain), 1.0);
  for (const auto& ch : out)
    for (double x : ch) ASSERT_EQ(x, 7.0);

  // No buses at all, and an output bus without buffers.
  ProcessData data;
  // The call announces 128 frames but has no buses; the parameter change must still be applied.
  data.symbolicSampleSize = kSample64;
  data.numSamples = 128;
  ParamChanges more;
  more.Add(kGain, 0.0);
  data.inputParameterChanges = &more;
  EXPECT_EQ(plugin.Processor()->process(data), kResultOk);
  EXPECT_EQ(plugin.Controller()->getParamNormalized(kGain), 0.0);
  // The bus claims two channels while both pointers are null, so each pointer has to be checked
  // before it is written through.
  double* none[2] = {nullptr, nullptr};
  AudioBusBuffers outBus;
  outBus.numChannels = 2;
  outBus.channelBuffers64 = none;
  data.numOutputs = 1;
  data.outputs = &outBus;
  EXPECT_EQ(plugin.Processor()->process(data), kResultOk);
}

TEST(Vst3Process, HostValuesLastPointWinsAndNonsenseIsContained) {
  HostedPlugin plugin;
  struct Case {
    const char* name;
    std::vector<double> points;
    double gainDb;  // afterwards
  };
  // One plug-in serves all rows, so the second row's -24 is what the first one left behind. Gain
  // runs from -60 to 60 dB: 0.3 gives -60 + 0.3 * 120 = -24.
  const Case cases[] = {
      {"last point counts", {0.1, 0.9, 0.3}, -24.0},
      {"not a number is ignored", {std::nan("")}, -24.0},
      {"above 1 is 1", {1.5}, 60.0},
      {"below 0 is 0", {-3.0}, -60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParamChanges changes;
    // The index serves as sample offset, so the points of a queue are in ascending order and the
    // last one added is also the latest.
    for (std::size_t i = 0; i < c.points.size(); ++i) changes.Add(kGain, c.points[i], int32(i));
    ASSERT_EQ(plugin.Flush(changes), kResultOk);
    EXPECT_EQ(StateValues(plugin.GetState())[kGain], c.gainDb);
  }
  plugin.SetNormalised(kBypassId, 1.0);
  // Every ordered comparison with NaN is false, so a bare threshold test would switch bypass off
  // here.
  plugin.SetNormalised(kBypassId, std::nan(""));
  EXPECT_EQ(plugin.Controller()->getParamNormalized(kBypassId), 1.0);
  plugin.SetNormalised(12345, 0.5);  // unknown IDs are ignored
}

// Hosts address the program list of 28 entries as program / 27, JUCE-based
// ones in single precision: every program is reachable, and the recalled
// values, the parameter's text and the program list agree.
TEST(Vst3Process, ProgramChangesRecallEveryFactoryPreset) {
  if (BuiltWithThreadSanitizer())
    GTEST_SKIP() << "all 28 factory presets computed on one thread: minutes under ThreadSanitizer";
  HostedPlugin plugin;
  IUnitInfo* units = plugin.Units();
  ASSERT_NE(units, nullptr);
  for (int k = 0; k < 28; ++k) {
    for (double value : {double(k) / 27.0, double(float(double(k) / 27.0))}) {
      SCOPED_TRACE(testing::Message() << "program " << k << " value " << value);
      plugin.SetNormalised(kGain, 1.0);  // an edit the recall must undo
      plugin.SetNormalised(kPresetId, value);
      const std::vector<double> v = StateValues(plugin.GetState());
      for (int i = 0; i < kParamCount; ++i) ASSERT_EQ(v[size_t(i)], FactoryPresetAt(k).mValues[size_t(i)]) << i;
      const double shown = plugin.Controller()->getParamNormalized(kPresetId);
      EXPECT_NEAR(shown, double(k) / 27.0, 1e-12);
      String128 text, listed;
      ASSERT_EQ(plugin.Controller()->getParamStringByValue(kPresetId, shown, text), kResultOk);
      ASSERT_EQ(units->getProgramName(int32(kPresetId), k, listed), kResultOk);
      EXPECT_EQ(test::Narrow(text), test::Narrow(listed));
      EXPECT_EQ(test::Narrow(text), FactoryPresetAt(k).mName);
    }
  }
  // Values outside 0..1 recall nothing.
  const std::vector<std::uint8_t> before = plugin.GetState();
  plugin.SetNormalised(kPresetId, 1.5);
  plugin.SetNormalised(kPresetId, -0.1);
  EXPECT_EQ(plugin.GetState(), before);
}

// After a program change the host hears every parameter's new value, so its
// lanes and generic editors follow; other changes are not echoed.
TEST(Vst3Process, ProgramChangeReportsTheRecalledValues) {
  HostedPlugin plugin;
  ParamChanges gain, gainOut;
  gain.Add(kGain, 0.75);
  ASSERT_EQ(plugin.Flush(gain, &gainOut), kResultOk);
  EXPECT_EQ(gainOut.getParameterCount(), 0);

  ParamChanges program, reported;
  // The lower edge of slot 3 when 0..1 is split into 28 equal parts, about 0.107; the test above
  // reaches the same program with 3 / 27, about 0.111.
  program.Add(kPresetId, 3.0 / 28.0);  // "Hall"
  ASSERT_EQ(plugin.Flush(program, &reported), kResultOk);
  ASSERT_EQ(reported.getParameterCount(), int32(kParamCount));
  for (int32 i = 0; i < reported.getParameterCount(); ++i) {
    IParamValueQueue* q = reported.getParameterData(i);
    ASSERT_NE(q, nullptr);
    int32 offset = -1;
    ParamValue value = -1;
    // The last point of a queue is the value that holds after the block, so that is the one to
    // compare.
    ASSERT_EQ(q->getPoint(q->getPointCount() - 1, offset, value), kResultOk);
    EXPECT_EQ(offset, 0);
    EXPECT_DOUBLE_EQ(value, plugin.Controller()->getParamNormalized(q->getParameterId()));
    if (q->getParameterId() == kTimeStretch) {
      // Stretch 2.5 on a range that starts at 0.25 and spans 3.75, which is 0.6 normalised.
      EXPECT_DOUBLE_EQ(value, (2.5 - 0.25) / 3.75);
    }
    if (q->getParameterId() == kGain) {
      EXPECT_DOUBLE_EQ(value, 0.5);  // the preset's 0 dB
    }
  }
}

TEST(Vst3Process, ProcessAllocatesNothing) {
  if (!AllocationCountingAvailable()) GTEST_SKIP() << "allocation counting is off in sanitizer builds";
  // (On Windows the plug-in tests count the same process calls in-process.)
  if (!AllocationHooksReachModules()) GTEST_SKIP() << "the module's heap is out of the test's reach (Windows DLL)";
  HostedPlugin plugin;
  ASSERT_EQ(plugin.Prepare(44100, 256, kSample32), kResultOk);
  Buffers in = Noise(2, 1024, 9), out(2, std::vector<double>(1024));
  std::vector<std::vector<float>> in32(2, std::vector<float>(1024, 0.1f)), out32 = in32;
  // The queues are filled before counting starts, since adding points may itself allocate.
  ParamChanges changes[4];
  changes[0].Add(kHighDecay, 0.3);  // launches a computation
  changes[1].Add(kBypassId, 1.0);
  changes[1].Add(kPresetId, 5.0 / 28.0);
  changes[2].Add(kBypassId, 0.0);
  changes[3].Add(kMix, 0.5);
  // From here on allocations count, so everything the loop needs has to exist already.
  AllocationScope scope;
  for (int i = 0; i < 4; ++i) {
    // Each set of changes goes through a 32-bit and then a 64-bit call, so both sample paths are
    // covered.
    plugin.Process32(in32, out32, 256, &changes[i], 256 * i);
    plugin.Process(in, out, 256, &changes[i], 256 * i);
  }
  EXPECT_EQ(scope.Count(), 0u);
}

TEST(Vst3Process, OddHostsAreServedSafely) {
  HostedPlugin plugin;
  // Before any set-up: silence, not a crash.
  Buffers in = Noise(2, 600, 11), out(2, std::vector<double>(600, 3.0));
  ASSERT_EQ(plugin.Process(in, out, 64), kResultOk);
  for (const auto& ch : out)
    for (int n = 0; n < 64; ++n) ASSERT_EQ(ch[std::size_t(n)], 0.0);
  // A nonsensical set-up is refused.
  EXPECT_NE(plugin.Prepare(0.0, 64), kResultOk);
  EXPECT_NE(plugin.Prepare(44100, 0), kResultOk);
  // More frames than announced, bypassed: still the input exactly.
  ASSERT_EQ(plugin.Prepare(44100, 64), kResultOk);
  ParamChanges bypass;
  bypass.Add(kBypassId, 1.0);
  ASSERT_EQ(plugin.Process(in, out, 600, &bypass), kResultOk);
  for (std::size_t ch = 0; ch < 2; ++ch)
    for (int n = 0; n < 600; ++n) ASSERT_EQ(out[ch][std::size_t(n)], in[ch][std::size_t(n)]);
  // Only one channel connected on each side of a stereo layout.
  Buffers one = Noise(1, 600, 12), oneOut(1, std::vector<double>(600));
  EXPECT_EQ(plugin.Process(one, oneOut, 600), kResultOk);
}

}  // namespace
}  // namespace olvenna::test
