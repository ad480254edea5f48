#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/byte_order.h"
#include "framework/iplug_base.h"
#include "support/alloc_counter.h"
#include "tests/framework/test_plug.h"

namespace olvenna {
namespace {

using test::Iota;
using test::RecordingPlug;

constexpr int kN = 46;
constexpr int kStretch = 1;
constexpr int kSwitch = 11;
constexpr int kFftPow = 39;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 46 parameters of all kinds, each with its own default so that a value
// landing at the wrong index shows.
class StatePlug : public RecordingPlug {
 public:
  StatePlug() : RecordingPlug(test::TestConfig(kN, 2)) {
    for (int i = 0; i < kN; ++i) {
      IParam* p = GetParam(i);
      if (i == kStretch) {
        p->InitDouble("Time Stretch", 1, 0.25, 4, 0.01, "x");
      } else if (i == kSwitch) {
        p->InitBool("Dimension 0", true);
      } else if (i == kFftPow) {
        p->InitInt("Max FFT Pow", 4, 0, 12, "Power");
      } else if (i % 2 == 0) {
        p->InitInt("Int " + std::to_string(i), i, 0, 1000);
      } else {
        p->InitDouble("Double " + std::to_string(i), 0.5 * i, -100, 100, 0.01);
      }
    }
  }

  std::vector<double> Values() const {
    std::vector<double> v;
    for (int i = 0; i < kN; ++i) v.push_back(GetParam(i)->Value());
    return v;
  }
  std::vector<double> Defaults() const {
    std::vector<double> v;
    for (int i = 0; i < kN; ++i) v.push_back(GetParam(i)->GetDefault());
    return v;
  }
  // In range, on the step, and different from the default at every index.
  std::vector<double> OtherValues() const {
    std::vector<double> v;
    for (int i = 0; i < kN; ++i) {
      const IParam* p = GetParam(i);
      double x = p->GetMin() + (p->GetMax() - p->GetMin()) * (0.25 + 0.01 * i);
      if (p->IsInteger()) x = std::round(x);
      v.push_back(x);
    }
    return v;
  }
};

// The stored layout written out independently of the code under test.
std::vector<std::uint8_t> StateBytes(const std::vector<double>& values, std::int32_t bypass) {
  std::vector<std::uint8_t> bytes(values.size() * 8 + 4);
  for (std::size_t i = 0; i < values.size(); ++i) WriteLeDouble(&bytes[8 * i], values[i]);
  WriteLeInt32(&bytes[8 * values.size()], bypass);
  return bytes;
}

// A main thread that restores two states in turn as fast as it can, from
// its first restore on until it goes.
class RestoringInTurn {
 public:
  RestoringInTurn(StatePlug& plug, const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
      : mThread([this, &plug, &a, &b] {
          for (int i = 0; !mStop; ++i) {
            const auto& bytes = i % 2 ? b : a;
            plug.UnserializeState(bytes.data(), bytes.size());
            ++mRestores;
          }
        }) {
    while (mRestores == 0) std::this_thread::yield();
  }
  ~RestoringInTurn() {
    mStop = true;
    mThread.join();
  }

 private:
  std::atomic<bool> mStop{false};
  std::atomic<int> mRestores{0};
  std::thread mThread;  // last: starts once the flags exist
};

TEST(IPlugState, SerialisedStateIsTheValuesThenTheBypassFlag) {
  StatePlug plug;
  std::vector<std::uint8_t> state;
  EXPECT_TRUE(plug.SerializeState(state));
  EXPECT_EQ(state.size(), 372u);
  EXPECT_EQ(plug.StateSize(), 372u);
  EXPECT_EQ(state, StateBytes(plug.Defaults(), 0));

  const auto other = plug.OtherValues();
  for (int i = 0; i < kN; ++i) plug.GetParam(i)->Set(other[i]);
  plug.SetBypass(true);
  state.clear();
  plug.SerializeState(state);
  EXPECT_EQ(state, StateBytes(other, 1));

  // Round trip into a fresh instance.
  StatePlug copy;
  EXPECT_TRUE(copy.UnserializeState(state.data(), state.size()));
  EXPECT_EQ(copy.Values(), other);
  EXPECT_TRUE(copy.IsBypassed());
}

TEST(IPlugState, RestoreAppliesWhatIsCompletelyPresent) {
  StatePlug reference;
  const auto defaults = reference.Defaults();
  const auto other = reference.OtherValues();
  for (int i = 0; i < kN; ++i) ASSERT_NE(defaults[i], other[i]) << i;
  // Flag 0 while the plug-in starts bypassed: a flag that is read shows.
  auto stored = StateBytes(other, 0);
  stored.insert(stored.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00});  // never read

  const struct {
    std::size_t size;
    int applied;  // parameters 0..applied−1 take the stored value
    bool result;
    bool bypass;  // after the restore; the plug-in starts with bypass on
  } cases[] = {
      {0, 0, false, true},    {7, 0, false, true},    {43, 5, false, true},  // parameter 5 has 3 of its 8 bytes: kept
      {368, kN, false, true},                                                // all values, no flag
      {371, kN, false, true}, {372, kN, true, false}, {378, kN, true, false},  // extra bytes ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    StatePlug plug;
    plug.SetBypass(true);
    plug.ClearRecords();
    EXPECT_EQ(plug.UnserializeState(stored.data(), c.size), c.result);
    std::vector<double> expected = defaults;
    std::copy_n(other.begin(), c.applied, expected.begin());
    EXPECT_EQ(plug.Values(), expected);
    EXPECT_EQ(plug.IsBypassed(), c.bypass);
    // The callback applies every index in order, whatever was restored.
    plug.Apply();
    EXPECT_EQ(plug.mHookCalls, Iota(kN));
    EXPECT_EQ(plug.mHookValues, expected);
    EXPECT_EQ(plug.mRefreshAll, 1);
  }
}

TEST(IPlugState, BypassFlagIsAnyNonZeroInteger) {
  StatePlug plug;
  const auto values = plug.Defaults();
  for (const auto& [flag, bypass] : {std::pair{0, false}, {1, true}, {2, true}, {-1, true}}) {
    plug.SetBypass(!bypass);
    const auto bytes = StateBytes(values, flag);
    EXPECT_TRUE(plug.UnserializeState(bytes.data(), bytes.size()));
    EXPECT_EQ(plug.IsBypassed(), bypass) << flag;
  }
}

TEST(IPlugState, StoredValuesAreLimitedAndNonFiniteOnesRefused) {
  StatePlug plug;
  const int kNanAt = 3, kInfAt = 5, kMinusInfAt = 7;
  plug.GetParam(kNanAt)->Set(12.5);
  plug.GetParam(kInfAt)->Set(-42.25);
  auto values = plug.Values();
  values[kFftPow] = 99;   // → 12
  values[kStretch] = -5;  // → 0.25
  values[kSwitch] = 3;    // → 1
  values[2] = 12.75;      // an int parameter keeps a stored fraction
  values[kNanAt] = kNaN;
  values[kInfAt] = kInf;
  values[kMinusInfAt] = -kInf;
  const auto bytes = StateBytes(values, 0);
  EXPECT_TRUE(plug.UnserializeState(bytes.data(), bytes.size()));
  EXPECT_EQ(plug.GetParam(kFftPow)->Value(), 12);
  EXPECT_EQ(plug.GetParam(kStretch)->Value(), 0.25);
  EXPECT_EQ(plug.GetParam(kSwitch)->Value(), 1);
  EXPECT_EQ(plug.GetParam(2)->Value(), 12.75);
  EXPECT_EQ(plug.GetParam(kNanAt)->Value(), 12.5);
  EXPECT_EQ(plug.GetParam(kInfAt)->Value(), -42.25);
  EXPECT_EQ(plug.GetParam(kMinusInfAt)->Value(), plug.GetParam(kMinusInfAt)->GetDefault());
  plug.Apply();
  EXPECT_EQ(plug.mHookCalls, Iota(kN));
}

// Restoring takes no lock the callback takes: the audio thread keeps
// running its blocks while the main thread restores, and the hooks run
// in the callback, not on the restoring thread.
TEST(IPlugState, RestoreLeavesTheHooksToTheCallback) {
  StatePlug plug;
  int onOtherThread = 0;
  const std::thread::id restoring = std::this_thread::get_id();
  plug.mInHook = [&] { onOtherThread += std::this_thread::get_id() != restoring ? 1 : 0; };
  const auto bytes = StateBytes(plug.OtherValues(), 0);
  plug.UnserializeState(bytes.data(), bytes.size());
  EXPECT_TRUE(plug.mHookCalls.empty());
  std::thread audio([&] { plug.Apply(); });
  audio.join();
  EXPECT_EQ(onOtherThread, kN + 1);  // every parameter, and the callback's block
  EXPECT_EQ(plug.Values(), plug.OtherValues());
}

// A state is applied whole or not yet: while a main thread restores two
// states in turn as fast as it can, every callback's hooks leave the
// plug-in's applied values equal to one state or the other, never a mix.
TEST(IPlugState, CallbackNeverAppliesHalfAState) {
  StatePlug plug;
  const std::vector<double> a = plug.Defaults(), b = plug.OtherValues();
  const auto bytesA = StateBytes(a, 0), bytesB = StateBytes(b, 0);
  std::vector<double> applied = a;
  plug.mHookCalls.reserve(1 << 20);
  RestoringInTurn main(plug, bytesA, bytesB);
  int mixed = 0, whole = 0, switches = 0;
  for (int call = 0; call < 20000 || switches < 100; ++call) {
    const bool wasA = applied == a;
    const std::size_t before = plug.mHookCalls.size();
    plug.Apply();
    for (std::size_t k = before; k < plug.mHookCalls.size(); ++k)
      applied[std::size_t(plug.mHookCalls[k])] = plug.mHookValues[k];
    plug.mHookCalls.resize(before);  // keeps the reserve: no allocation race with the counts
    plug.mHookValues.resize(before);
    if (applied == a || applied == b)
      ++whole;
    else
      ++mixed;
    switches += wasA != (applied == a) ? 1 : 0;
    if (mixed > 0) break;
  }
  EXPECT_EQ(mixed, 0);
  EXPECT_GT(whole, 0);
}

// The state a host reads while another thread restores is one state or the
// other, never a mix of the two.
TEST(IPlugState, ReadStateIsNeverHalfARestore) {
  StatePlug plug;
  const auto bytesA = StateBytes(plug.Defaults(), 0), bytesB = StateBytes(plug.OtherValues(), 0);
  RestoringInTurn main(plug, bytesA, bytesB);
  int mixed = 0, sawA = 0, sawB = 0;
  std::vector<std::uint8_t> state;
  for (int read = 0; mixed == 0 && (read < 20000 || ((sawA == 0 || sawB == 0) && read < 2000000)); ++read) {
    state.clear();
    plug.SerializeState(state);
    if (state == bytesA)
      ++sawA;
    else if (state == bytesB)
      ++sawB;
    else
      ++mixed;
  }
  EXPECT_EQ(mixed, 0);
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
}

TEST(IPlugState, RestoreAllocatesNothing) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  StatePlug plug;
  plug.mHookCalls.reserve(kN);
  plug.mHookValues.reserve(kN);
  const auto bytes = StateBytes(plug.OtherValues(), 1);
  std::size_t allocations = 0;
  {
    test::AllocationScope scope;
    plug.UnserializeState(bytes.data(), bytes.size());
    plug.Apply();
    allocations = scope.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(plug.mHookCalls.size(), static_cast<std::size_t>(kN));
}

}  // namespace
}  // namespace olvenna
