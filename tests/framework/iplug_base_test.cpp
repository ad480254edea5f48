#include "framework/iplug_base.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/channel_io.h"
#include "support/alloc_counter.h"
#include "tests/framework/test_plug.h"

namespace olvenna {
namespace {

using test::RecordingPlug;
using test::TestConfig;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool OtherThreadCanLock(std::recursive_mutex& mutex) {
  bool got = false;
  std::thread other([&] {
    got = mutex.try_lock();
    if (got) mutex.unlock();
  });
  other.join();
  return got;
}

TEST(IPlugBase, KeepsItsIdentity) {
  IPlugConfig config = TestConfig(3, 2);
  config.mVersion = 0x00020304;
  config.mLatency = 64;
  RecordingPlug plug(config);
  EXPECT_EQ(plug.GetEffectName(), "Tester");
  EXPECT_EQ(plug.GetProductName(), "Test product");
  EXPECT_EQ(plug.GetManufacturer(), "Test maker");
  EXPECT_EQ(plug.GetVersion(), 0x00020304);
  EXPECT_EQ(plug.GetVersionString(), "2.3.4");
  EXPECT_EQ(RecordingPlug(TestConfig(1, 0)).GetVersionString(), "1.0.0");
  EXPECT_EQ(plug.GetUniqueId(), 0x7A4F6C76u);
  EXPECT_EQ(plug.GetManufacturerId(), 0x5477u);
  EXPECT_EQ(plug.GetLatency(), 64);
  EXPECT_EQ(plug.NParams(), 3);
  EXPECT_EQ(plug.NPresets(), 2);
  EXPECT_NE(plug.GetParam(2), nullptr);
  EXPECT_EQ(plug.GetParam(3), nullptr);
  EXPECT_EQ(plug.GetParam(-1), nullptr);
  // Nothing happens to a plug-in before the host sets it up.
  EXPECT_EQ(plug.GetSampleRate(), 0.0);
  EXPECT_EQ(plug.GetBlockSize(), 0);
  EXPECT_FALSE(plug.IsBypassed());
  EXPECT_EQ(plug.mResets + plug.mProcessCalls + plug.mRefreshAll, 0);
  EXPECT_TRUE(plug.mHookCalls.empty());
}

TEST(IPlugBase, ChannelConfigurationDecidesWhatIsAllowed) {
  RecordingPlug plug(TestConfig(1, 0, "1-1 2-2"));
  const struct {
    int in, out;
    bool allowed;
  } cases[] = {
      {1, 1, true}, {2, 2, true}, {2, 1, false}, {1, 2, false}, {0, 0, false}, {3, 3, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plug.IsChannelIOAllowed(c.in, c.out), c.allowed) << c.in << "-" << c.out;
  }
  EXPECT_EQ(plug.NInChannels(), 2);
  EXPECT_EQ(plug.NOutChannels(), 2);

  const auto parsed = ParseChannelIO("  1-2\t0-2 ");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, (std::vector<ChannelIO>{{1, 2}, {0, 2}}));
  for (const char* bad : {"1-", "-1", "a-b", "1-1,2-2", "1--1", "1-1-1", "+1-1", "99999999999-1"}) {
    EXPECT_FALSE(ParseChannelIO(bad).has_value()) << bad;
  }
  EXPECT_THROW(RecordingPlug(TestConfig(1, 0, "")), std::invalid_argument);
  EXPECT_THROW(RecordingPlug(TestConfig(1, 0, "2x2")), std::invalid_argument);
  EXPECT_THROW(RecordingPlug(TestConfig(-1, 0)), std::invalid_argument);
}

class SetParamTest : public ::testing::Test {
 protected:
  SetParamTest() : plug(TestConfig(2, 0)) {
    plug.GetParam(0)->InitInt("Max FFT Pow", 4, 0, 12);
    plug.GetParam(1)->InitDouble("Time Stretch", 1, 0.25, 4, 0.01);
  }
  RecordingPlug plug;
};

// A value set from any thread is stored at once and applied by the next
// callback, at its start: the hook sees the value that was set.
TEST_F(SetParamTest, FromNormalisedPublishesForTheNextCallback) {
  const struct {
    int index;
    double u;
    double value;
  } cases[] = {
      {0, 0.5, 6},
      {1, 0.5, 2.125},
      {0, 1.7, 12},
      {1, -3, 0.25},
  };
  for (const auto& c : cases) {
    plug.ClearRecords();
    EXPECT_TRUE(plug.SetParameterFromNormalised(c.index, c.u));
    EXPECT_EQ(plug.GetParam(c.index)->Value(), c.value);
    EXPECT_EQ(plug.mRefreshedParams, std::vector<int>{c.index});
    EXPECT_TRUE(plug.mHookCalls.empty()) << "the setting thread never runs the hook";
    plug.Apply();
    EXPECT_EQ(plug.mHookCalls, std::vector<int>{c.index});
    EXPECT_EQ(plug.mHookValues, std::vector<double>{c.value});
    plug.Apply();
    EXPECT_EQ(plug.mHookCalls.size(), 1u) << "applied once";
  }
  plug.ClearRecords();
  EXPECT_FALSE(plug.SetParameterFromNormalised(0, kNaN));
  EXPECT_FALSE(plug.SetParameterFromNormalised(2, 0.5));
  EXPECT_FALSE(plug.SetParameterFromNormalised(-1, 0.5));
  plug.Apply();
  EXPECT_EQ(plug.GetParam(0)->Value(), 12);  // as the cases left it
  EXPECT_TRUE(plug.mHookCalls.empty());
}

TEST_F(SetParamTest, RealValueIsLimitedAndNonFiniteIgnored) {
  EXPECT_TRUE(plug.SetParameterValue(1, 2.0));
  EXPECT_TRUE(plug.SetParameterValue(0, 99));
  EXPECT_EQ(plug.GetParam(0)->Value(), 12);
  EXPECT_TRUE(plug.SetParameterValue(1, 3.3));
  EXPECT_EQ(plug.GetParam(1)->Value(), 3.3);
  plug.Apply();
  // In index order, each once with its last value.
  EXPECT_EQ(plug.mHookCalls, (std::vector<int>{0, 1}));
  EXPECT_EQ(plug.mHookValues, (std::vector<double>{12, 3.3}));
  for (double bad : {kNaN, std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(plug.SetParameterValue(1, bad));
  }
  EXPECT_FALSE(plug.SetParameterValue(5, 1.0));
  plug.Apply();
  EXPECT_EQ(plug.GetParam(1)->Value(), 3.3);
  EXPECT_EQ(plug.mHookCalls.size(), 2u);
}

// Host automation and its application in the callback allocate nothing.
TEST_F(SetParamTest, AutomationAllocatesNothing) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  plug.mHookCalls.reserve(4);
  plug.mHookValues.reserve(4);
  plug.mRefreshedParams.reserve(4);
  std::size_t allocations = 0;
  {
    test::AllocationScope scope;
    plug.SetParameterFromNormalised(0, 0.25);
    plug.SetParameterFromNormalised(1, 0.75);
    plug.Apply();
    allocations = scope.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(plug.GetParam(0)->Value(), 3);
  EXPECT_EQ(plug.mHookCalls.size(), 2u);
}

// Hooks run only where the contract puts them, with the mutex held: in the
// set-up (which takes it) and in the callback (which holds it by a try).
// Another thread cannot take it meanwhile; the hook's own thread can.
TEST(IPlugBase, HooksRunInTheCallbackAndTheSetUp) {
  RecordingPlug plug(TestConfig(3, 1));
  ASSERT_TRUE(plug.MakePreset("P", 0.1, 0.2, 0.3));
  int hooks = 0;
  plug.mInHook = [&] {
    ++hooks;
    EXPECT_FALSE(OtherThreadCanLock(plug.Mutex()));
    {
      IPlugLock again(plug);
      EXPECT_FALSE(OtherThreadCanLock(plug.Mutex()));
    }
  };
  ASSERT_TRUE(OtherThreadCanLock(plug.Mutex()));  // not held outside the calls

  plug.SetParameterFromNormalised(1, 0.5);
  plug.SetParameterValue(2, 0.5);
  plug.RestorePreset(0);
  EXPECT_EQ(hooks, 0);
  plug.PrepareToProcess(48000, 256);  // three parameters applied, one reset
  EXPECT_EQ(plug.mHookCalls, test::Iota(3));
  plug.SetParameterValue(2, 0.25);
  std::vector<double> left(4, 1.0), right(4, 2.0);
  double* channels[] = {left.data(), right.data()};
  plug.ProcessBlock(channels, channels, 4);  // one parameter applied, one block
  EXPECT_EQ(hooks, 3 + 1 + 1 + 1);
  EXPECT_TRUE(OtherThreadCanLock(plug.Mutex()));  // released afterwards
}

// The callback never waits: while another thread holds the plug-in mutex (a
// host that overlaps its set-up with processing), a block is silence at
// once, and what was published waits for the next block that runs.
TEST(IPlugBase, CallbackOutputsSilenceRatherThanWait) {
  RecordingPlug plug(TestConfig(2, 0));
  ASSERT_TRUE(plug.PrepareToProcess(48000, 8));
  plug.ClearRecords();
  plug.SetParameterValue(1, 0.75);
  std::vector<double> left(8, 1.0), right(8, 2.0);
  double* channels[] = {left.data(), right.data()};
  std::atomic<bool> held{false}, release{false};
  std::thread setUp([&] {
    IPlugLock lock(plug);
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  plug.ProcessBlock(channels, channels, 8);
  release = true;
  setUp.join();
  EXPECT_EQ(left, std::vector<double>(8, 0.0));
  EXPECT_EQ(right, std::vector<double>(8, 0.0));
  EXPECT_TRUE(plug.LastOutputSilent());
  EXPECT_EQ(plug.mProcessCalls, 0);
  EXPECT_TRUE(plug.mHookCalls.empty());

  std::fill(left.begin(), left.end(), 1.0);
  plug.ProcessBlock(channels, channels, 8);
  EXPECT_EQ(plug.mProcessCalls, 1);
  EXPECT_EQ(plug.mHookCalls, std::vector<int>{1});
  EXPECT_EQ(left, std::vector<double>(8, 1.0));  // passed through
}

// The set-up keeps the user's bypass; a set-up outside the supported range
// is refused and changes nothing; a reset that fails restores the previous
// set-up.
TEST(IPlugBase, PrepareToProcessStoresTheSetUpAndResets) {
  RecordingPlug plug(TestConfig(1, 0));
  plug.SetBypass(true);
  EXPECT_TRUE(plug.PrepareToProcess(96000, 128));
  EXPECT_EQ(plug.GetSampleRate(), 96000.0);
  EXPECT_EQ(plug.GetBlockSize(), 128);
  EXPECT_TRUE(plug.IsBypassed());
  EXPECT_EQ(plug.mResets, 1);

  const struct {
    double rate;
    int block;
    bool accepted;
  } cases[] = {{8000, 1, true},     {768000, 65536, true}, {7999, 64, false}, {768001, 64, false},
               {1e9, 16, false},    {kNaN, 64, false},     {48000, 0, false}, {48000, 65537, false},
               {-48000, 64, false}, {44100, -1, false}};
  for (const auto& c : cases) {
    plug.PrepareToProcess(96000, 128);
    EXPECT_EQ(plug.PrepareToProcess(c.rate, c.block), c.accepted) << c.rate << " " << c.block;
    EXPECT_EQ(plug.GetSampleRate(), c.accepted ? c.rate : 96000.0);
    EXPECT_EQ(plug.GetBlockSize(), c.accepted ? c.block : 128);
  }

  plug.mThrowInReset = true;
  EXPECT_THROW(plug.PrepareToProcess(44100, 512), std::bad_alloc);
  EXPECT_EQ(plug.GetSampleRate(), 96000.0);
  EXPECT_EQ(plug.GetBlockSize(), 128);

  plug.SetSampleRate(kNaN);
  plug.SetBlockSize(-5);
  EXPECT_EQ(plug.GetSampleRate(), 0.0);
  EXPECT_EQ(plug.GetBlockSize(), 0);
}

TEST(IPlugBase, BypassCopiesInputWithoutCallingThePlugin) {
  RecordingPlug plug(TestConfig(1, 0, "1-1 1-2"));  // one input, two outputs
  ASSERT_EQ(plug.NInChannels(), 1);
  ASSERT_EQ(plug.NOutChannels(), 2);
  const std::vector<double> input{0.5, -0.25, 1.0};
  std::vector<double> in = input, outL(3, 9.0), outR(3, 9.0);
  double* ins[] = {in.data()};
  double* outs[] = {outL.data(), outR.data()};

  plug.SetBypass(true);
  plug.ProcessBlock(ins, outs, 3);
  EXPECT_EQ(plug.mProcessCalls, 0);
  EXPECT_EQ(outL, input);
  EXPECT_EQ(outR, std::vector<double>(3, 0.0));  // no input to copy from

  outL.assign(3, 9.0);
  outR.assign(3, 9.0);
  plug.SetBypass(false);
  plug.ProcessBlock(ins, outs, 3);
  EXPECT_EQ(plug.mProcessCalls, 1);  // the default process passes through too
  EXPECT_EQ(outL, input);
  EXPECT_EQ(outR, std::vector<double>(3, 0.0));

  plug.ProcessBlock(ins, outs, 0);  // an empty call still reaches the plug-in
  EXPECT_EQ(plug.mProcessCalls, 2);
}

TEST(IPlugBase, LatencyChangeIsAnnouncedOnce) {
  RecordingPlug plug(TestConfig(1, 0));
  plug.SetLatency(0);
  EXPECT_EQ(plug.mLatencyChanges, 0);
  plug.SetLatency(512);
  plug.SetLatency(512);
  EXPECT_EQ(plug.GetLatency(), 512);
  EXPECT_EQ(plug.mLatencyChanges, 1);
  plug.SetLatency(-3);
  EXPECT_EQ(plug.GetLatency(), 0);
  EXPECT_EQ(plug.mLatencyChanges, 2);
}

// While bypassed, the output is the input delayed by the reported latency,
// whatever the block size (shorter or longer than the latency) and whether
// the host processes in place; the line listens while not bypassed, so a
// bypass switched on mid-stream continues from the audio already heard.
TEST(IPlugBase, BypassDelaysByTheLatencyAndContinuesSeamlessly) {
  struct Case {
    int latency;
    int block;
    bool inPlace;
  };
  for (const Case c : {Case{0, 4, false}, Case{1, 1, true}, Case{5, 3, false}, Case{5, 3, true}, Case{7, 16, true},
                       Case{7, 16, false}, Case{16, 16, false}}) {
    SCOPED_TRACE(testing::Message() << "latency " << c.latency << ", block " << c.block
                                    << (c.inPlace ? ", in place" : ""));
    IPlugConfig config = TestConfig(0, 0, "1-1");
    config.mLatency = c.latency;
    RecordingPlug plug(config);
    ASSERT_TRUE(plug.PrepareToProcess(48000, c.block));
    plug.Activate(true);
    const int total = 96;
    const int bypassFrom = 40;  // bypass switches on at the block holding this sample
    std::vector<double> heard;
    for (int start = 0; start < total; start += c.block) {
      std::vector<double> in(size_t(c.block)), out(size_t(c.block), 9.0);
      for (int i = 0; i < c.block; ++i) in[size_t(i)] = 1.0 + start + i;
      plug.SetBypass(start + c.block > bypassFrom);
      double* ins[] = {in.data()};
      double* outs[] = {c.inPlace ? in.data() : out.data()};
      plug.ProcessBlock(ins, outs, c.block);
      for (int i = 0; i < c.block; ++i) {
        const int n = start + i;
        if (start + c.block <= bypassFrom) continue;  // not bypassed: the plug-in's own output
        const double expected = n >= c.latency ? 1.0 + n - c.latency : 0.0;
        ASSERT_EQ(outs[0][i], expected) << "sample " << n;
      }
    }
  }
}

}  // namespace
}  // namespace olvenna
