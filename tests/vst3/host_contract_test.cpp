// What users' hosts rely on, through the VST3 interfaces as hosts call
// them: bypass and settings survive set-up, nonsense set-ups are refused and
// failed ones change nothing, values a host sets are heard, silence is
// reported.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "plugin/param_table.h"
#include "support/alloc_counter.h"
#include "support/sanitizer_build.h"
#include "support/synthesised_ir.h"
#include "vst3/host_audio.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The user's bypass stays on through new set-ups (a new rate, offline
// rendering), and a project stored bypassed reopens bypassed.
TEST(Vst3HostContract, BypassSurvivesSetUp) {
  HostedPlugin plugin;
  ASSERT_EQ(plugin.Prepare(48000, 256), kResultOk);
  plugin.SetNormalised(kBypassId, 1.0);
  HostedPlugin reopened;
  ASSERT_EQ(reopened.SetState(StateBytes(Defaults(), 1)), kResultOk);
  struct Case {
    const char* name;
    HostedPlugin* plugin;
    double rate;
    int32 mode;
  };
  const Case cases[] = {{"new rate", &plugin, 44100, kRealtime},
                        {"offline rendering", &plugin, 44100, kOffline},
                        {"reopened project", &reopened, 48000, kRealtime}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.plugin->Prepare(c.rate, 512, kSample64, c.mode), kResultOk);
    EXPECT_EQ(c.plugin->Controller()->getParamNormalized(kBypassId), 1.0);
    Buffers in = Noise(2, 2048, 3), out(2, std::vector<double>(2048));
    RunInCalls(*c.plugin, in, out, 512);
    for (int n = 0; n < 2048; ++n) ASSERT_EQ(out[0][size_t(n)], in[0][size_t(n)]) << n;
  }
}

// A bounce (offline processing) with a change and an impulse in the same
// process call: the change is computed before that call's audio, which
// already carries the new response, on both channels.
TEST(Vst3HostContract, OfflineChangeIsHeardInItsOwnCall) {
  constexpr int kRate = 48000, kBlock = 256;
  HostedPlugin plugin;
  ASSERT_EQ(plugin.Prepare(kRate, kBlock, kSample64, kOffline), kResultOk);
  std::vector<double> want = Defaults();
  want[kHighDecay] = 300;
  const double value = plugin.Controller()->plainParamToNormalized(kHighDecay, 300);
  ExpectImpulseGives(plugin, want, kRate, kBlock, 0, kBlock, [&](int at, ParamChanges& changes) {
    if (at == 0) changes.Add(kHighDecay, value);
  });
}

// Sample rates and block sizes no interface offers are refused, and the
// previous set-up keeps playing; the edges of the range are accepted.
TEST(Vst3HostContract, SetUpOutsideTheSupportedRangeIsRefused) {
  if (BuiltWithThreadSanitizer())
    GTEST_SKIP() << "a response at 768 kHz computed on one thread: minutes under ThreadSanitizer";
  HostedPlugin plugin;
  ASSERT_EQ(plugin.Prepare(48000, 64), kResultOk);
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double rate;
    int32 block;
  } refused[] = {{1e9, 16},      {1e9, 4096},  {7999, 64},         {768001, 64}, {48000, 0},
                 {48000, 65537}, {48000, -64}, {std::nan(""), 64}, {inf, 64},    {-48000, 64}};
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << r.rate << " Hz, block " << r.block);
    ProcessSetup setup{kRealtime, kSample64, r.block, r.rate};
    EXPECT_EQ(plugin.Processor()->setupProcessing(setup), kResultFalse);
  }
  ExpectImpulseGives(plugin, Defaults(), 48000, 64, 6 * 64);

  for (const auto& edge : {std::pair{8000.0, 1}, std::pair{768000.0, 8192}}) {
    SCOPED_TRACE(testing::Message() << edge.first << " Hz, block " << edge.second);
    HostedPlugin other;
    ASSERT_EQ(other.Prepare(edge.first, edge.second), kResultOk);
    EXPECT_EQ(other.Processor()->getLatencySamples(), 0u);
  }
}

// A set-up that runs out of memory reports it and leaves the previous
// configuration fully working; the same set-up tried again succeeds.
TEST(Vst3HostContract, FailedSetUpKeepsThePreviousConfiguration) {
  if (!AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  if (!AllocationHooksReachModules()) GTEST_SKIP() << "the module's heap is out of the test's reach (Windows DLL)";
  HostedPlugin plugin;
  ASSERT_EQ(plugin.Prepare(44100, 512), kResultOk);
  FailAllocationsAbove(1u << 20);
  const tresult failed = plugin.Prepare(48000, 4096);
  FailAllocationsAbove(SIZE_MAX);
  EXPECT_EQ(failed, kOutOfMemory);
  ExpectImpulseGives(plugin, Defaults(), 44100, 512, 6 * 512);
  ASSERT_EQ(plugin.Prepare(48000, 4096), kResultOk);
  ExpectImpulseGives(plugin, Defaults(), 48000, 4096, 6 * 4096);
}

// A host that sets values before processing starts and never sends them
// through process again (as JUCE-based hosts do) hears what it shows.
TEST(Vst3HostContract, ValuesSetByTheHostBeforeProcessingAreHeard) {
  if (BuiltWithThreadSanitizer())
    GTEST_SKIP() << "a 20 s response computed on one thread: minutes under ThreadSanitizer";
  HostedPlugin plugin;
  IEditController* c = plugin.Controller();
  std::vector<double> want = Defaults();
  const std::pair<int, double> values[] = {{kHighDecay, 0.0},       {kLowDecay, 0.0},        {kTimeStretch, 4.0},
                                           {RoomEnableIndex(1), 1}, {RoomEnableIndex(2), 1}, {RoomEnableIndex(3), 1},
                                           {RoomEnableIndex(4), 1}};
  for (auto [index, value] : values) {
    ASSERT_EQ(c->setParamNormalized(ParamID(index), c->plainParamToNormalized(ParamID(index), value)), kResultOk);
    want[size_t(index)] = value;
  }
  ASSERT_EQ(plugin.Prepare(48000, 512), kResultOk);
  EXPECT_EQ(StateValues(plugin.GetState()), want);
  EXPECT_GT(plugin.Processor()->getTailSamples(), 15u * 48000u);  // about 20 s, not the default's 2
  ExpectImpulseGives(plugin, want, 48000, 512, 6 * 512);
}

// A project loaded between set-up and activation is heard from the first
// block, not after a computation.
TEST(Vst3HostContract, StateRestoredBeforeActivationSoundsAtOnce) {
  HostedPlugin plugin;
  ProcessSetup setup{kRealtime, kSample64, 256, 48000};
  ASSERT_EQ(plugin.Processor()->setupProcessing(setup), kResultOk);
  const FactoryPreset& hall = FactoryPresetAt(FindFactoryPreset("Hall"));
  const std::vector<double> values(hall.mValues.begin(), hall.mValues.end());
  ASSERT_EQ(plugin.SetState(StateBytes(values, 0)), kResultOk);
  ASSERT_EQ(plugin.Component()->setActive(true), kResultOk);
  ExpectImpulseGives(plugin, values, 48000, 256, 6 * 256);
  plugin.Component()->setActive(false);
}

// Once everything has died away the outputs are flagged silent, so the host
// may skip what follows; sound clears the flags at once.
TEST(Vst3HostContract, SilentOutputIsReported) {
  HostedPlugin plugin;
  ASSERT_EQ(plugin.Prepare(44100, 512), kResultOk);
  Buffers in = Noise(2, 512, 9), out(2, std::vector<double>(512));
  ASSERT_EQ(plugin.Process(in, out, 512), kResultOk);
  EXPECT_EQ(plugin.OutputSilence(), 0u);
  Buffers zeros(2, std::vector<double>(512));
  for (int i = 0; i < 4 * 44100 / 512; ++i) ASSERT_EQ(plugin.Process(zeros, out, 512), kResultOk);
  EXPECT_EQ(plugin.OutputSilence(), 3u);
  for (double x : out[0]) ASSERT_EQ(x, 0.0);
  ASSERT_EQ(plugin.Process(in, out, 512), kResultOk);
  EXPECT_EQ(plugin.OutputSilence(), 0u);
}

}  // namespace
}  // namespace olvenna::test
