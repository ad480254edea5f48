/*
 * Expands a compact constant table of 28 rows into full parameter-value arrays and serves them by
 * slot number or by name. Each row holds only what differs between presets: five envelope and
 * decay values and the rooms. BuildPreset merges a row with the shared fixed values into one array
 * addressed by parameter index. Presets does this for the whole table on the first call and keeps
 * the result, and the three public functions all read that single copy, which is not modified
 * after it is built.
 */
#include "plugin/factory_presets.h"

#include <stdexcept>
#include <utility>

namespace olvenna {

namespace {

// One room of a row. Size and depth are whole numbers here to keep the table short; BuildPreset
// widens them to double without loss.
struct RoomCell {
  bool mOn;
  int mSize;     // metres
  int mDepth;    // percent
  double mRefl;  // dB
};

// Takes the same arguments in the same order as Off, so a room is switched in the table by
// changing one word. Being constexpr, both can be used in the constant table.
constexpr RoomCell On(int size, int depth, double refl) { return {true, size, depth, refl}; }
// A room that is off still carries its values: they come back when the user
// switches it on after recalling the preset.
constexpr RoomCell Off(int size, int depth, double refl) { return {false, size, depth, refl}; }

// The table fills this by position, so the field order must match the column order of the rows:
// swapping two of the doubles here would still compile and silently exchange their values in every
// preset.
struct PresetRow {
  std::string_view mName;
  double mStretch;
  double mLinearity;
  double mHighDecay;
  double mLowDecay;
  double mAttenuation;
  // Position k is room k. A row with too few cells would still compile, the rest becoming rooms
  // that are off with size, depth and reflection 0.
  std::array<RoomCell, kRoomCount> mRooms;
};

// Every preset returns these to their defaults; presets differ only in the
// envelope, the decay and the rooms.
// Tables laid out in columns:
// clang-format off
constexpr std::pair<int, double> kFixedValues[] = {
    {kTimeDelay, 0},      {kPan, 0},            {kStereoHaas, 0},
    {kMix, 1},            {kGain, 0},           {kStereoMidSide, 0},
    {kStereoLrPhase, 0},  {kDimension0, 1},     {kDummyVar, 0},
    {kLowCutFreq, 0},     {kLowCutQuality, 25}, {kReversePercent, 0},
    {kTimeT0Percent, 0},  {kRenderMode, 1},     {kNormizationMode, 1},
    {kMaxFftPow, 4},      {kFuturParam0, 0},    {kFuturParam1, 0},
    {kFuturParam2, 0},    {kFuturParam3, 0},    {kFuturParam4, 0},
    {kFuturParam5, 0},
};

// Rooms are size / depth / reflection.
constexpr PresetRow kRows[kFactoryPresetCount] = {
    // name                  str. lin.   high low atten.
    {"Default",              1,   0,     120, 12, 0,     // 0
     {On(10, 5, -0.5), On(11, 8, -0.5), On(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Medium-room",          1,   0,     120, 12, 0,     // 1
     {On(10, 5, -1), On(8, 8, -1.57), On(12, 11, -2.07), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Medium-room-slapback", 1,   0.96,  120, 12, -0.22, // 2
     {On(10, 5, -1), On(7, 8, -1.57), On(5, 11, -2.07), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Hall",                 2.5, 0,     83,  7,  0,     // 3
     {On(8, 0, -0.72), On(11, 4, -1.4), On(15, 8, -2), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Hall-long-flutter",    3,   0,     83,  7,  0,     // 4
     {On(6, 0, -3.8), On(8, 4, -4.5), On(15, 12, -0.1), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Hall-large",           2,   0,     120, 12, 0,     // 5
     {On(10, 5, -0.25), On(11, 8, -0.25), On(12, 11, -0.25), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Hall-grand",           3,   0,     230, 6,  0,     // 6
     {On(13, 5, -0.25), On(11, 8, -0.25), On(12, 11, -0.25), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Plate-small",          1,   0,     120, 12, 0,     // 7
     {On(5, 0, -0.5), On(6, 0, -0.5), Off(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Plate-quick",          1,   -0.48, 120, 12, 0,     // 8
     {On(13, 26, -0.9), On(11, 26, -0.9), Off(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Plate-long",           1,   0,     120, 12, 0,     // 9
     {On(15, 0, -0.1), On(5, 0, -0.1), Off(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Plate-bright",         1,   0,     0,   12, 0,     // 10
     {On(13, 22, -0.1), On(11, 29, -0.5), Off(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Plate-bent",           1,   -0.36, 465, 21, -0.26, // 11
     {On(13, 0, -2.23), On(8, 0, -0.5), Off(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Echo",                 4,   0,     120, 12, 0,     // 12
     {On(10, 0, -0.1), Off(11, 8, -0.5), Off(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Echo-bent",            4,   -0.48, 120, 12, 0,     // 13
     {On(10, 17, -0.1), Off(11, 8, -0.5), Off(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Echo-accel",           1,   0.04,  120, 12, 0,     // 14
     {On(8, 3, -0.1), Off(11, 8, -0.5), Off(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Church",               3,   0,     458, 4,  0,     // 15
     {On(15, 24, -0.5), On(13, 17, -0.5), On(12, 11, -0.5), Off(13, 14, -0.5), Off(14, 17, -0.5)}},
    {"Cathedral",            4,   0,     458, 4,  0,     // 16
     {On(15, 24, -0.15), On(13, 17, -0.46), On(12, 11, -0.72), On(11, 6, -0.18), Off(14, 17, -0.5)}},
    {"Cathedral-moon",       4,   0,     45,  4,  -0.1,  // 17
     {On(15, 24, -0.15), On(13, 17, -0.46), On(12, 11, -0.72), On(11, 6, -0.18), Off(14, 17, -0.5)}},
    {"Cathedral-cosmic",     4,   0.78,  30,  4,  -0.1,  // 18
     {On(15, 24, -0.15), On(13, 29, -0.46), On(12, 34, -0.72), On(11, 40, -0.18), Off(14, 17, -0.5)}},
    {"X-zone",               1,   0,     120, 12, 0,     // 19
     {On(11, 0, -0.5), On(10, 0, -0.5), On(9, 0, -0.5), On(7, 0, -0.5), On(6, 0, -0.5)}},
    {"X-zone-curt",          1,   0,     120, 12, 0,     // 20
     {On(12, 0, -0.1), On(10, 0, -0.5), On(8, 0, -1), On(6, 0, -1.5), On(4, 0, -2)}},
    {"X-zone-long",          1,   0,     120, 4,  0,     // 21
     {On(7, 0, -0.1), On(9, 0, -0.5), On(11, 0, -1), On(13, 0, -1.5), On(15, 0, -2)}},
    {"Y-zone",               1,   0,     559, 4,  0,     // 22
     {On(10, 5, -0.5), On(11, 8, -0.5), On(12, 11, -0.5), On(13, 14, -0.5), On(14, 17, -0.5)}},
    {"Y-zone-swell",         1,   -0.6,  559, 4,  -0.3,  // 23
     {On(10, 5, -0.1), On(11, 8, -0.2), On(12, 11, -0.4), On(13, 14, -0.8), On(14, 17, -1)}},
    {"Y-zone-scape",         2,   1.52,  559, 4,  -0.16, // 24
     {On(10, 5, -0.5), On(11, 8, -0.5), On(12, 11, -0.5), On(13, 14, -0.5), On(14, 17, -0.5)}},
    {"Z-zone",               3,   0,     44,  7,  0,     // 25
     {On(10, 40, -0.5), On(11, 35, -0.5), On(12, 30, -0.5), On(13, 35, -0.5), On(14, 40, -0.5)}},
    {"Z-zone-mad",           3,   -1.44, 44,  7,  -0.22, // 26
     {On(10, 40, -0.5), On(11, 35, -0.5), On(12, 30, -0.5), On(13, 35, -0.5), On(14, 40, -0.5)}},
    {"Z-zone-distant",       3,   1.08,  44,  7,  0,     // 27
     {On(10, 40, -0.1), On(11, 35, -0.1), On(12, 30, -0.1), On(13, 35, -0.1), On(14, 40, -0.1)}},
};
// clang-format on

FactoryPreset BuildPreset(const PresetRow& row) {
  // mValues starts as all zeros, so a parameter set neither by the fixed values nor by the row
  // ends up as 0. A new parameter with another default needs an entry in one of them.
  FactoryPreset preset;
  // Only a view is stored. It stays valid because the names are string literals, which live as
  // long as the program.
  preset.mName = row.mName;
  auto& v = preset.mValues;
  for (const auto& [index, value] : kFixedValues) v[index] = value;
  v[kTimeStretch] = row.mStretch;
  v[kTimeLinearity] = row.mLinearity;
  v[kHighDecay] = row.mHighDecay;
  v[kLowDecay] = row.mLowDecay;
  v[kTimeAttenuation] = row.mAttenuation;
  for (int k = 0; k < kRoomCount; ++k) {
    const RoomCell& room = row.mRooms[k];
    // An off room loses only its enable flag. In "Hall", room 1 is On(11, 4, -1.4) and stores 1,
    // 11, 4, -1.4; room 3 is Off(13, 14, -0.5) and stores 0, 13, 14, -0.5.
    v[RoomEnableIndex(k)] = room.mOn ? 1.0 : 0.0;
    v[RoomSizeIndex(k)] = room.mSize;
    v[RoomDepthIndex(k)] = room.mDepth;
    v[RoomReflIndex(k)] = room.mRefl;
  }
  return preset;
}

// The local static is initialised once even when several threads make the first call together; the
// others wait until it is complete. References and spans into it therefore stay valid afterwards.
const std::array<FactoryPreset, kFactoryPresetCount>& Presets() {
  static const std::array<FactoryPreset, kFactoryPresetCount> presets = [] {
    std::array<FactoryPreset, kFactoryPresetCount> all;
    // Row i becomes slot i, so moving a row renumbers presets. The table's size is fixed by
    // kFactoryPresetCount: an extra row fails to compile, but a missing one would leave a
    // nameless, all-zero preset in the last slot.
    for (int i = 0; i < kFactoryPresetCount; ++i) all[i] = BuildPreset(kRows[i]);
    return all;
  }();
  return presets;
}

}  // namespace

std::span<const FactoryPreset> FactoryPresets() { return Presets(); }

// The bounds check of at() also covers negative slots: -1 converts to a huge unsigned index and
// throws, just as 28 does.
const FactoryPreset& FactoryPresetAt(int slot) { return Presets().at(slot); }

// Compares whole names, case included, in slot order, so "Hall" gives 3 although "Hall-large"
// begins the same way, and "hall" gives -1. With duplicate names the lowest slot would win.
int FindFactoryPreset(std::string_view name) {
  const auto& presets = Presets();
  for (int i = 0; i < kFactoryPresetCount; ++i) {
    if (presets[i].mName == name) return i;
  }
  // Callers must test for this before passing the result to FactoryPresetAt, which throws on -1.
  return -1;
}

}  // namespace olvenna
