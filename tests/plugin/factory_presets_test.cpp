/*
 * Checks the factory presets against the parameter table and against values written out by hand.
 * The tests go from the shape of the list (count, names, slots, failed lookups) to its contents:
 * ranges, the default preset, the columns shared by all presets, and a sample of full rows. They
 * hold no state of their own and can run in any order; whatever they read comes through
 * FactoryPresetAt, FactoryPresets and FindFactoryPreset. A deliberate change to a preset or a
 * parameter default may therefore need a matching change here.
 */
#include "plugin/factory_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include "plugin/param_table.h"

namespace olvenna {
namespace {

// The field order matters, because the rows below fill it by position: {1, 10, 0, -0.1} is a room
// switched on with size 10, depth 0 and refl -0.1.
struct Room {
  double on, size, depth, refl;
};

// Checks the per-preset columns of one row.
void ExpectRow(const char* name, double stretch, double linearity, double high, double low, double attenuation,
               const Room (&rooms)[kRoomCount]) {
  const int slot = FindFactoryPreset(name);
  // A missing name gives -1, which FactoryPresetAt would answer with an exception. The assertion
  // leaves only this helper, so the caller still checks its remaining rows.
  ASSERT_GE(slot, 0) << name;
  const auto& v = FactoryPresetAt(slot).mValues;
  SCOPED_TRACE(name);
  // The comparisons are exact, without a tolerance: a row has to give the very same double as the
  // preset, such as -0.36.
  EXPECT_EQ(v[kTimeStretch], stretch);
  EXPECT_EQ(v[kTimeLinearity], linearity);
  EXPECT_EQ(v[kHighDecay], high);
  EXPECT_EQ(v[kLowDecay], low);
  EXPECT_EQ(v[kTimeAttenuation], attenuation);
  for (int k = 0; k < kRoomCount; ++k) {
    SCOPED_TRACE("room " + std::to_string(k));
    EXPECT_EQ(v[RoomEnableIndex(k)], rooms[k].on);
    EXPECT_EQ(v[RoomSizeIndex(k)], rooms[k].size);
    EXPECT_EQ(v[RoomDepthIndex(k)], rooms[k].depth);
    EXPECT_EQ(v[RoomReflIndex(k)], rooms[k].refl);
  }
}

TEST(FactoryPresets, NamesAreUniqueShortAndInSlotOrder) {
  ASSERT_EQ(FactoryPresets().size(), static_cast<size_t>(kFactoryPresetCount));
  std::set<std::string> names;
  for (const FactoryPreset& p : FactoryPresets()) {
    EXPECT_FALSE(p.mName.empty());
    EXPECT_LT(p.mName.size(), 32u) << p.mName;
    names.insert(std::string(p.mName));
  }
  // The set drops duplicates, so two presets sharing a name would leave it one short of the count.
  EXPECT_EQ(names.size(), static_cast<size_t>(kFactoryPresetCount));

  const struct {
    int slot;
    const char* name;
  } order[] = {
      {0, "Default"}, {2, "Medium-room-slapback"}, {10, "Plate-bright"},
      {12, "Echo"},   {18, "Cathedral-cosmic"},    {27, "Z-zone-distant"},
  };
  // Checked in both directions, so a moved preset fails here even if its name and values are
  // intact.
  for (const auto& o : order) {
    EXPECT_EQ(FactoryPresetAt(o.slot).mName, o.name);
    EXPECT_EQ(FindFactoryPreset(o.name), o.slot);
  }
  // Lookup matches the whole name exactly: case and a trailing space both count.
  EXPECT_EQ(FindFactoryPreset("echo"), -1);
  EXPECT_EQ(FindFactoryPreset("Echo "), -1);
  EXPECT_EQ(FindFactoryPreset(""), -1);
  // The first slot past the end and -1, the result of a failed lookup, must both throw.
  EXPECT_THROW(FactoryPresetAt(kFactoryPresetCount), std::out_of_range);
  EXPECT_THROW(FactoryPresetAt(-1), std::out_of_range);
}

// A preset value outside the range would be silently clamped on recall and
// the preset would not sound as designed; an off-grid integer would be
// truncated by the mirrors.
TEST(FactoryPresets, EveryValueIsARecallableParameterValue) {
  for (const FactoryPreset& p : FactoryPresets()) {
    for (int i = 0; i < kParamCount; ++i) {
      const ParamSpec& spec = ParamInfo(i);
      const double v = p.mValues[i];
      SCOPED_TRACE(std::string(p.mName) + " / " + spec.mName);
      EXPECT_TRUE(v >= spec.mMin && v <= spec.mMax) << v;  // also rejects NaN
      // Only kDouble parameters may hold fractions; for the others 2.5 would fail, as it truncates
      // to 2.
      if (spec.mKind != ParamKind::kDouble) {
        EXPECT_EQ(v, std::trunc(v));
      }
    }
  }
}

TEST(FactoryPresets, DefaultPresetEqualsTheParameterDefaults) {
  const FactoryPreset& preset = FactoryPresetAt(0);
  for (int i = 0; i < kParamCount; ++i) {
    EXPECT_EQ(preset.mValues[i], ParamInfo(i).mDefault) << ParamInfo(i).mName;
  }
}

TEST(FactoryPresets, SharedColumnsHoldInEveryPreset) {
  // Parameters are given by number here, so inserting or reordering any shifts the meaning of
  // these pairs. {33, 25} demands that parameter 33 is 25 in every preset.
  const struct {
    int index;
    double value;
  } fixed[] = {
      {0, 0},  {3, 0},  {4, 0},  {5, 1},  {6, 0},  {7, 0},  {8, 0},  {11, 1}, {31, 0}, {32, 0}, {33, 25},
      {34, 0}, {35, 0}, {37, 1}, {38, 1}, {39, 4}, {40, 0}, {41, 0}, {42, 0}, {43, 0}, {44, 0}, {45, 0},
  };
  for (const FactoryPreset& p : FactoryPresets()) {
    for (const auto& f : fixed) {
      EXPECT_EQ(p.mValues[f.index], f.value) << p.mName << " / " << ParamInfo(f.index).mName;
    }
  }
}

TEST(FactoryPresets, SelectedRowsMatchTheDesign) {
  // Rooms that are off still carry their values, so switching them on after
  // the recall brings back the stock rooms.
  ExpectRow("Echo", 4, 0, 120, 12, 0,
            {{1, 10, 0, -0.1}, {0, 11, 8, -0.5}, {0, 12, 11, -0.5}, {0, 13, 14, -0.5}, {0, 14, 17, -0.5}});
  // Rooms 2 to 4 are off here, yet hold the same values as in the Echo row.
  ExpectRow("Plate-bright", 1, 0, 0, 12, 0,
            {{1, 13, 22, -0.1}, {1, 11, 29, -0.5}, {0, 12, 11, -0.5}, {0, 13, 14, -0.5}, {0, 14, 17, -0.5}});
  ExpectRow("Hall-long-flutter", 3, 0, 83, 7, 0,
            {{1, 6, 0, -3.8}, {1, 8, 4, -4.5}, {1, 15, 12, -0.1}, {0, 13, 14, -0.5}, {0, 14, 17, -0.5}});
  ExpectRow("Plate-bent", 1, -0.36, 465, 21, -0.26,
            {{1, 13, 0, -2.23}, {1, 8, 0, -0.5}, {0, 12, 11, -0.5}, {0, 13, 14, -0.5}, {0, 14, 17, -0.5}});
  ExpectRow("Cathedral-cosmic", 4, 0.78, 30, 4, -0.1,
            {{1, 15, 24, -0.15}, {1, 13, 29, -0.46}, {1, 12, 34, -0.72}, {1, 11, 40, -0.18}, {0, 14, 17, -0.5}});
  ExpectRow("X-zone-curt", 1, 0, 120, 12, 0,
            {{1, 12, 0, -0.1}, {1, 10, 0, -0.5}, {1, 8, 0, -1}, {1, 6, 0, -1.5}, {1, 4, 0, -2}});
  ExpectRow("Y-zone-swell", 1, -0.6, 559, 4, -0.3,
            {{1, 10, 5, -0.1}, {1, 11, 8, -0.2}, {1, 12, 11, -0.4}, {1, 13, 14, -0.8}, {1, 14, 17, -1}});
  ExpectRow("Z-zone-distant", 3, 1.08, 44, 7, 0,
            {{1, 10, 40, -0.1}, {1, 11, 35, -0.1}, {1, 12, 30, -0.1}, {1, 13, 35, -0.1}, {1, 14, 40, -0.1}});
}

}  // namespace
}  // namespace olvenna
