// The state a host stores in its projects: its layout, the restore rules,
// and what a damaged or hostile project file can do to it (nothing).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "plugin/ir_inputs.h"
#include "plugin/param_table.h"
#include "vst3/host_audio.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;


// Defaults with a few values every restore below can be told apart by.
std::vector<double> Edited() {
  // Each edited value has to lie inside its parameter's range, because the tests compare whole
  // chunks byte for byte. A value the restore had to limit would come back different and fail
  // them.
  std::vector<double> v = Defaults();
  v[kGain] = 12.0;
  v[kTimeStretch] = 2.5;
  v[kDimension3] = 1.0;
  v[kSize3] = 7.0;
  v[kMaxFftPow] = 6.0;
  v[kFuturParam5] = 0.5;
  return v;
}

TEST(Vst3State, DefaultStateIsTheDefaultsThenBypassOff) {
  HostedPlugin plugin;
  ASSERT_NE(plugin.Component(), nullptr);
  const std::vector<std::uint8_t> state = plugin.GetState();
  // 46 values of 8 bytes make 368, and the bypass flag takes the last 4.
  ASSERT_EQ(state.size(), 372u);
  EXPECT_EQ(state, StateBytes(Defaults(), 0));
  // A few defaults read straight from the bytes.
  const std::vector<double> values = StateValues(state);
  EXPECT_EQ(values[kHighDecay], 120.0);
  EXPECT_EQ(values[kSize0], 10.0);
  EXPECT_EQ(values[kRefl4], -0.5);
  EXPECT_EQ(values[kMaxFftPow], 4.0);
  // The controller answers with the same chunk.
  MemoryStream controllerState;
  ASSERT_EQ(plugin.Controller()->getState(&controllerState), kResultOk);
  EXPECT_EQ(controllerState.Bytes(), state);
}

TEST(Vst3State, RestoresIntoAnotherInstanceAndTwiceChangesNothing) {
  HostedPlugin source;
  // Gain runs linearly from -60 to 60 dB, so 0.75 gives -60 + 0.75 * 120 = 30.
  source.SetNormalised(kGain, 0.75);  // 30 dB
  source.SetNormalised(kSize1, 0.5);  // 9 m
  source.SetNormalised(kDimension4, 1.0);
  source.SetNormalised(kBypassId, 1.0);
  const std::vector<std::uint8_t> saved = source.GetState();
  EXPECT_EQ(StateValues(saved)[kGain], 30.0);
  EXPECT_EQ(StateValues(saved)[kSize1], 9.0);

  HostedPlugin target;
  ASSERT_EQ(target.SetState(saved), kResultOk);
  EXPECT_EQ(target.GetState(), saved);
  EXPECT_EQ(target.Controller()->getParamNormalized(kBypassId), 1.0);
  // Hosts restore the component and then the controller with the same bytes.
  MemoryStream again(saved);
  ASSERT_EQ(target.Controller()->setState(&again), kResultOk);
  // A second stream is needed because the restore above has already read the first one to the end
  // of the state.
  MemoryStream componentState(saved);
  EXPECT_EQ(target.Controller()->setComponentState(&componentState), kResultOk);
  EXPECT_EQ(target.GetState(), saved);
}

TEST(Vst3State, A368ByteStateAppliesTheValuesButKeepsBypass) {
  HostedPlugin plugin;
  // Bypass is switched on first so that a kept flag can be told from one reset to off or read from
  // the chunk, which was built with 0.
  plugin.SetNormalised(kBypassId, 1.0);
  std::vector<std::uint8_t> bytes = StateBytes(Edited(), 0);
  bytes.resize(368);
  // kResultFalse reports the missing flag, yet the 46 complete values are applied all the same.
  EXPECT_EQ(plugin.SetState(bytes), kResultFalse);
  EXPECT_EQ(plugin.GetState(), StateBytes(Edited(), 1));
}

TEST(Vst3State, StoredValuesOutsideTheRangeAreLimited) {
  HostedPlugin plugin;
  std::vector<double> v = Defaults();
  v[kMaxFftPow] = 99.0;
  // Huge but finite, so it is limited to the range's lower end. Only NaN and the infinities fall
  // back to the default, as the damaged streams below show.
  v[kGain] = -1e300;
  // Zero lies above this parameter's range, whose upper end is -0.1, so this checks the upper
  // limit on a range that is wholly negative.
  v[kRefl0] = 0.0;
  ASSERT_EQ(plugin.SetState(StateBytes(v, 0)), kResultOk);
  const std::vector<double> got = StateValues(plugin.GetState());
  EXPECT_EQ(got[kMaxFftPow], 12.0);
  EXPECT_EQ(got[kGain], -60.0);
  EXPECT_EQ(got[kRefl0], -0.1);
}

TEST(Vst3State, DamagedStreamsRestoreWhatTheyHoldCompletely) {
  const std::vector<double> edited = Edited();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A value stays at its default unless its 8 bytes arrived and are a number.
  auto mix = [&](int complete) {
    std::vector<double> v = Defaults();
    for (int i = 0; i < complete; ++i) v[std::size_t(i)] = edited[std::size_t(i)];
    return v;
  };
  // All bytes arrive in this case, so the restore succeeds: the three non-finite values end at
  // their defaults while their neighbours and the bypass flag are still taken.
  std::vector<double> withNonFinite = edited;
  withNonFinite[kGain] = nan;
  withNonFinite[kTimeStretch] = inf;
  withNonFinite[kSize3] = -inf;
  std::vector<double> nonFiniteExpected = edited;
  nonFiniteExpected[kGain] = Defaults()[kGain];
  nonFiniteExpected[kTimeStretch] = Defaults()[kTimeStretch];
  nonFiniteExpected[kSize3] = Defaults()[kSize3];

  std::vector<std::uint8_t> full = StateBytes(edited, 1);
  std::vector<std::uint8_t> oversized = full;
  // The 628 extra bytes must stay unread. The case allows the stream to advance by 372 at most, so
  // whatever a host stores behind the state is left alone.
  oversized.resize(1000, 0xAB);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // Zero sets no limit on the bytes handed out per read, and SIZE_MAX in the next field means no
    // read fails.
    std::size_t maxChunk;
    std::size_t failAfter;
    tresult result;
    std::vector<double> values;
    int bypass;
    std::size_t readAtMost;
  };
  // The cuts follow from 8 bytes a value: 100 bytes hold values 0 to 11 and half of value 12, 370
  // hold all 46 and half the flag, and 200 hold exactly 25. Reads of 7 bytes never line up with a
  // value, so each one has to be pieced together from several reads.
  const Case cases[] = {
      {"empty", {}, 0, SIZE_MAX, kResultFalse, Defaults(), 0, 0},
      {"cut inside value 12", {full.begin(), full.begin() + 100}, 0, SIZE_MAX, kResultFalse, mix(12), 0, 100},
      {"cut inside the flag", {full.begin(), full.begin() + 370}, 0, SIZE_MAX, kResultFalse, edited, 0, 370},
      {"one byte per read", full, 1, SIZE_MAX, kResultOk, edited, 1, 372},
      {"read error after 200 bytes", full, 7, 200, kResultFalse, mix(25), 0, 200},
      {"longer than a state", oversized, 0, SIZE_MAX, kResultOk, edited, 1, 372},
      {"not-a-number values", StateBytes(withNonFinite, 1), 0, SIZE_MAX, kResultOk, nonFiniteExpected, 1, 372},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh instance for each case, since the expected defaults and bypass off hold only where
    // nothing was restored before.
    HostedPlugin plugin;
    MemoryStream stream(c.bytes);
    stream.mMaxChunk = c.maxChunk;
    stream.mFailAfter = c.failAfter;
    EXPECT_EQ(plugin.Component()->setState(&stream), c.result);
    EXPECT_LE(stream.Position(), c.readAtMost);
    EXPECT_EQ(plugin.GetState(), StateBytes(c.values, c.bypass));
  }
}

TEST(Vst3State, GarbageNeverLeavesAValueOutsideItsRange) {
  HostedPlugin plugin;
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    // Lengths run from 0 to 399, so both cut and complete states can occur. The result of the
    // restore is not checked because it depends on that length. The instance is kept between
    // rounds, so garbage also lands on what earlier garbage left behind.
    std::vector<std::uint8_t> bytes(std::size_t(rng() % 400));
    for (auto& b : bytes) b = std::uint8_t(rng());
    plugin.SetState(bytes);
    const std::vector<double> values = StateValues(plugin.GetState());
    ASSERT_EQ(values.size(), std::size_t(kParamCount));
    for (int i = 0; i < kParamCount; ++i) {
      ASSERT_TRUE(std::isfinite(values[std::size_t(i)])) << i;
      ASSERT_GE(values[std::size_t(i)], ParamInfo(i).mMin) << i;
      ASSERT_LE(values[std::size_t(i)], ParamInfo(i).mMax) << i;
    }
  }
  // And it still processes audio afterwards.
  ASSERT_EQ(plugin.Prepare(44100, 64), kResultOk);
  std::vector<std::vector<double>> in(2, std::vector<double>(64, 0.25)), out(2, std::vector<double>(64));
  EXPECT_EQ(plugin.Process(in, out, 64), kResultOk);
}

TEST(Vst3State, NullStreamsAreRefused) {
  HostedPlugin plugin;
  EXPECT_NE(plugin.Component()->setState(nullptr), kResultOk);
  EXPECT_NE(plugin.Component()->getState(nullptr), kResultOk);
  EXPECT_NE(plugin.Controller()->setState(nullptr), kResultOk);
  // A refused call must also leave the values and the bypass flag as they were.
  EXPECT_EQ(plugin.GetState(), StateBytes(Defaults(), 0));
}

}  // namespace
}  // namespace olvenna::test
