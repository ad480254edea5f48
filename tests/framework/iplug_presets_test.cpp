/*
 * Checks how preset slots are filled and recalled, on a plug-in with two double parameters, one
 * int and one bool. Making a preset only stores values in the next free slot. A recall writes them
 * into the parameters at once, while the hooks wait for Apply, which stands in for the callback.
 * The tests therefore look at Values() straight after a recall and at the recorded hook calls only
 * after Apply.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

#include "framework/iplug_base.h"
#include "support/alloc_counter.h"
#include "tests/framework/test_plug.h"

namespace olvenna {
namespace {

using test::Iota;
using test::RecordingPlug;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Four parameters, one per kind and a second double, and three preset slots.
class PresetPlug : public RecordingPlug {
 public:
  explicit PresetPlug(int presets = 3) : RecordingPlug(test::TestConfig(4, presets)) {
    GetParam(0)->InitDouble("Time Stretch", 1, 0.25, 4, 0.01, "x");
    GetParam(1)->InitInt("Max FFT Pow", 4, 0, 12, "Power");
    GetParam(2)->InitBool("Dimension 3", false);
    GetParam(3)->InitDouble("Refl. 0", -0.5, -6, -0.1, 0.01, "dB");
  }
  // In index order, the same order as the arguments of MakePreset, so a recalled preset can be
  // compared directly.
  std::vector<double> Values() const {
    return {GetParam(0)->Value(), GetParam(1)->Value(), GetParam(2)->Value(), GetParam(3)->Value()};
  }
};

TEST(IPlugPresets, MakeFillsSlotsInOrderAndReadsIntegerKindsAsIntegers) {
  PresetPlug plug;
  EXPECT_EQ(plug.NPresets(), 3);
  EXPECT_FALSE(plug.IsPresetMade(0));
  EXPECT_TRUE(plug.GetPresetName(0).empty());

  EXPECT_TRUE(plug.MakePreset("Hall", 2.5, 7.9, 1, -0.72));  // 7.9 is read as 7
  EXPECT_TRUE(plug.MakePreset("Range", 9.0, 99, 5, -100));   // stored as given
  EXPECT_TRUE(plug.MakePreset("Span", std::array<double, 4>{0.5, 2.99, 0.6, -1.5}));
  EXPECT_FALSE(plug.MakePreset("No room left", 1, 4, 0, -0.5));
  EXPECT_EQ(plug.GetPresetName(0), "Hall");
  EXPECT_EQ(plug.GetPresetName(1), "Range");
  EXPECT_EQ(plug.GetPresetName(2), "Span");
  // A wrong number of values throws, while a full bank only returns false. The fresh plug-in has
  // free slots, so lack of room cannot be the cause here.
  EXPECT_THROW(PresetPlug().MakePreset("Short", 1.0, 2), std::invalid_argument);
  // Making presets publishes nothing and changes no value.
  plug.Apply();
  EXPECT_TRUE(plug.mHookCalls.empty());
  EXPECT_EQ(plug.Values(), (std::vector<double>{1, 4, 0, -0.5}));

  // In slot 1, 9.0 becomes 4, 99 becomes 12, 5 becomes 1 and -100 becomes -6. In slot 2, 0.6 for
  // the bool becomes 0: it is truncated, not rounded.
  const struct {
    int slot;
    std::vector<double> values;
  } recalls[] = {
      {0, {2.5, 7, 1, -0.72}},
      {1, {4, 12, 1, -6}},     // limited to the ranges
      {2, {0.5, 2, 0, -1.5}},  // span values for int and bool truncated too
  };
  for (const auto& r : recalls) {
    plug.ClearRecords();
    EXPECT_TRUE(plug.RestorePreset(r.slot));
    EXPECT_EQ(plug.Values(), r.values) << r.slot;
    plug.Apply();
    // Each index gets its hook even if its value stays the same: the bool is 1 in both slot 0 and
    // slot 1.
    EXPECT_EQ(plug.mHookCalls, Iota(4));
    EXPECT_EQ(plug.mHookValues, r.values);
    EXPECT_EQ(plug.GetCurrentPresetIdx(), r.slot);
    EXPECT_EQ(plug.mRefreshAll, 1);
  }
}

TEST(IPlugPresets, RemainingSlotsTakeTheCurrentValues) {
  PresetPlug plug(4);
  ASSERT_TRUE(plug.MakePreset("First", 2.0, 5, 1, -1.0));
  plug.GetParam(0)->Set(3.25);
  plug.GetParam(1)->Set(11);
  // The 3 counts slots from the start of the bank, not slots to add; slot 0 is taken, so two are
  // made.
  EXPECT_EQ(plug.MakeDefaultPresets("Default", 3), 2);  // slots 1 and 2, not 3
  EXPECT_EQ(plug.GetPresetName(0), "First");
  EXPECT_EQ(plug.GetPresetName(1), "Default");
  EXPECT_EQ(plug.GetPresetName(2), "Default");
  EXPECT_FALSE(plug.IsPresetMade(3));
  EXPECT_EQ(plug.MakeDefaultPresets("Default", 3), 0);  // nothing left among 3

  // Moves the parameters off 3.25 and 11, so the recall shows that the slot kept its own copy.
  plug.GetParam(0)->Set(1.0);
  plug.GetParam(1)->Set(0);
  ASSERT_TRUE(plug.RestorePreset(2));
  EXPECT_EQ(plug.Values(), (std::vector<double>{3.25, 11, 0, -0.5}));
  ASSERT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.Values(), (std::vector<double>{2.0, 5, 1, -1.0}));
}

TEST(IPlugPresets, BadIndexOrEmptySlotDoesNothing) {
  PresetPlug plug;
  ASSERT_TRUE(plug.MakePreset("Only", 2.0, 5, 1, -1.0));
  ASSERT_TRUE(plug.RestorePreset(0));
  plug.GetParam(0)->Set(3.0);
  // Runs the hooks still pending from the recall above; otherwise they would show up after
  // ClearRecords and look like the work of a refused recall.
  plug.Apply();
  plug.ClearRecords();
  // Index 1 exists but is empty; 3 is the first past the end.
  for (int index : {-1, 1, 3, 28, 1000}) {
    EXPECT_FALSE(plug.RestorePreset(index)) << index;
  }
  EXPECT_EQ(plug.Values(), (std::vector<double>{3.0, 5, 1, -1.0}));
  plug.Apply();
  EXPECT_TRUE(plug.mHookCalls.empty());
  EXPECT_EQ(plug.mRefreshAll, 0);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
}

TEST(IPlugPresets, NonFiniteValuesAreNotRecalled) {
  PresetPlug plug;
  ASSERT_TRUE(plug.MakePreset("Broken", kNaN, 6, 1, -std::numeric_limits<double>::infinity()));
  // Neither value is the parameter's default, so keeping the current value can be told from a
  // reset.
  plug.GetParam(0)->Set(1.5);
  plug.GetParam(3)->Set(-2.0);
  ASSERT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.Values(), (std::vector<double>{1.5, 6, 1, -2.0}));
  plug.Apply();
  EXPECT_EQ(plug.mHookCalls, Iota(4));
}

// A host program change arrives inside the audio call: recalled there
// without an allocation, and applied by the callback.
TEST(IPlugPresets, RecallInTheCallbackAllocatesNothing) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  PresetPlug plug;
  ASSERT_TRUE(plug.MakePreset("Hall", 2.5, 7, 1, -0.72));
  // The records grow inside the measured scope, so their room is reserved beforehand or their own
  // allocations would be counted.
  plug.mHookCalls.reserve(8);
  plug.mHookValues.reserve(8);
  std::size_t allocations = 0;
  IPlugBase::Recall recall = IPlugBase::Recall::kRefused;
  {
    test::AllocationScope scope;
    recall = plug.TryRestorePreset(0);
    plug.Apply();
    allocations = scope.Count();
  }
  EXPECT_EQ(recall, IPlugBase::Recall::kDone);
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(plug.GetParam(0)->Value(), 2.5);
  EXPECT_EQ(plug.mHookCalls, Iota(4));
  EXPECT_EQ(plug.TryRestorePreset(1), IPlugBase::Recall::kRefused);  // no such preset
}

}  // namespace
}  // namespace olvenna
