// The parameters, units and programs a host lists, and the conversions and
// texts it shows.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plugin/factory_presets.h"
#include "plugin/param_table.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Widens each char by itself, which is right for the ASCII texts used here. Text beyond 127
// characters is cut, leaving room in the 128 for the terminating zero.
void ToUtf16(const std::string& s, String128 out) {
  std::size_t i = 0;
  for (; i < s.size() && i < 127; ++i) out[i] = char16(s[i]);
  out[i] = 0;
}

TEST(Vst3Params, ListedInOrderWithTheirFlags) {
  HostedPlugin plugin;
  IEditController* c = plugin.Controller();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->getParameterCount(), 48);

  // The same struct is filled again by each call below, so every call is asserted before its
  // fields are read.
  ParameterInfo info;
  ASSERT_EQ(c->getParameterInfo(0, info), kResultOk);
  EXPECT_EQ(info.id, kPresetId);
  EXPECT_EQ(Narrow(info.title), "Preset");
  EXPECT_EQ(info.flags, 0x8000);
  EXPECT_EQ(info.stepCount, 27);  // 28 programs, addressed as k / 27
  EXPECT_EQ(info.defaultNormalizedValue, 0.0);
  EXPECT_EQ(info.unitId, 0);

  ASSERT_EQ(c->getParameterInfo(1, info), kResultOk);
  EXPECT_EQ(info.id, kBypassId);
  EXPECT_EQ(Narrow(info.title), "Bypass");
  EXPECT_EQ(info.flags, 0x10009);
  EXPECT_EQ(info.stepCount, 1);
  EXPECT_EQ(info.defaultNormalizedValue, 0.0);

  // index, title, units, step count, flags, default normalised
  struct Row {
    // The index in the parameter table, which is also the parameter's ID. Its place in the host's
    // list is two higher.
    int index;
    const char* title;
    const char* units;
    int32 steps;
    int32 flags;
    // Written as (default - min) / (max - min). Time Stretch runs from 0.25 to 4 with default 1,
    // hence 0.75 / 3.75 = 0.2.
    double defaultNorm;
  };
  const Row rows[] = {
      {0, "Time Delay", "ms", 0, 1, 0.0},
      {1, "Time Stretch", "x", 0, 1, (1.0 - 0.25) / 3.75},
      {9, "High Decay", "dB/sec", 0, 1, 120.0 / 720.0},
      {11, "Dimension 0", "", 1, 9, 1.0},
      {14, "Refl. 0", "dB", 0, 1, (-0.5 + 6.0) / 5.9},
      {23, "Dimension 3", "", 1, 9, 0.0},
      {31, "Dummy var", "none", 0, ParameterInfo::kIsHidden, 0.0},  // kept for the state only
      {37, "Render Mode", "Method", 0, 1, 1.0},
      {39, "Max FFT Pow", "Power", 0, 1, 4.0 / 12.0},
      {40, "Future Param 0", "none", 0, ParameterInfo::kIsHidden, 0.0},
      {45, "Future Param 0", "none", 0, ParameterInfo::kIsHidden, 0.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.title);
    // Preset and Bypass take the first two places of the list, so table index 9 is listed at 11
    // and still has the ID 9.
    ASSERT_EQ(c->getParameterInfo(r.index + 2, info), kResultOk);
    EXPECT_EQ(info.id, ParamID(r.index));
    EXPECT_EQ(Narrow(info.title), r.title);
    EXPECT_EQ(Narrow(info.units), r.units);
    EXPECT_EQ(info.stepCount, r.steps);
    EXPECT_EQ(info.flags, r.flags);
    EXPECT_NEAR(info.defaultNormalizedValue, r.defaultNorm, 1e-12);
    EXPECT_EQ(info.unitId, 0);
  }
  // The rows above sample the details; this pass holds every title against the table, so that a
  // shifted or swapped entry shows.
  for (int i = 0; i < kParamCount; ++i) {
    ASSERT_EQ(c->getParameterInfo(i + 2, info), kResultOk);
    EXPECT_EQ(Narrow(info.title), ParamInfo(i).mName) << i;
  }
  // Valid positions are 0 to 47: the first one past the end and a negative one must both be
  // refused.
  EXPECT_NE(c->getParameterInfo(48, info), kResultOk);
  EXPECT_NE(c->getParameterInfo(-1, info), kResultOk);
}

TEST(Vst3Params, ConversionsAndTexts) {
  HostedPlugin plugin;
  IEditController* c = plugin.Controller();
  ASSERT_NE(c, nullptr);
  // Integers land on the nearest whole value, doubles are not rounded.
  EXPECT_EQ(c->normalizedParamToPlain(kMaxFftPow, 0.5), 6.0);
  // Half of the way from 0.25 to 4 is 0.25 + 1.875 = 2.125, which binary holds exactly, hence the
  // exact comparison.
  EXPECT_EQ(c->normalizedParamToPlain(kTimeStretch, 0.5), 2.125);
  // Gain spans 120 dB from -60, so -6 lies 54 dB above the bottom.
  EXPECT_NEAR(c->plainParamToNormalized(kGain, -6.0), 54.0 / 120.0, 1e-12);
  EXPECT_EQ(c->normalizedParamToPlain(kBypassId, 0.7), 1.0);
  EXPECT_EQ(c->normalizedParamToPlain(kPresetId, 3.0 / 27.0), 3.0);

  struct Text {
    ParamID id;
    double normalised;
    const char* text;
  };
  const Text texts[] = {
      {kHighDecay, 0.9999, "720"}, {kMix, 0.5, "0.50"},    {kDimension0, 1.0, "on"},
      {kDimension0, 0.0, "off"},   {kBypassId, 1.0, "on"}, {kPresetId, 3.0 / 27.0, "Hall"},
  };
  // The text may be rounder than the value: 0.9999 of the 0 to 720 range is 719.928, shown as
  // "720".
  for (const Text& t : texts) {
    String128 s;
    ASSERT_EQ(c->getParamStringByValue(t.id, t.normalised, s), kResultOk);
    EXPECT_EQ(Narrow(s), t.text) << t.id;
  }

  // Texts back to values, with or without the unit label.
  struct Parse {
    ParamID id;
    const char* text;
    double normalised;
  };
  const Parse parses[] = {
      {kGain, "-6 dB", 54.0 / 120.0}, {kGain, " 12 ", 72.0 / 120.0},    {kDimension2, "on", 1.0},
      {kBypassId, "off", 0.0},        {kPresetId, "Echo", 12.0 / 27.0}, {kGain, "1000", 1.0},
  };
  // Spaces around a number are ignored, and a number beyond the range is held at its end: " 12 "
  // gives (12 + 60) / 120, while "1000" gives 1.0.
  for (const Parse& p : parses) {
    String128 s;
    ToUtf16(p.text, s);
    // Starts outside 0 to 1, so a call that reports success without writing a value fails the
    // comparison.
    ParamValue v = -1.0;
    ASSERT_EQ(c->getParamValueByString(p.id, s, v), kResultOk) << p.text;
    EXPECT_NEAR(v, p.normalised, 1e-12) << p.text;
  }
  String128 s;
  ToUtf16("loud", s);
  ParamValue v = 0.0;
  // Three refusals: text that is no number, no text at all, and an ID that belongs to no
  // parameter.
  EXPECT_NE(c->getParamValueByString(kGain, s, v), kResultOk);
  EXPECT_NE(c->getParamValueByString(kGain, nullptr, v), kResultOk);
  EXPECT_NE(c->getParamStringByValue(9999, 0.5, s), kResultOk);
}

// A whole-number parameter at k/(max − min), as a host keeps it in double
// or in single precision (a hair below k/(max − min) for many k): the host
// shows k, the plug-in applies k whether the value comes through the
// controller or the process call, and the text k typed back gives a value
// that applies k, kept in either precision.
TEST(Vst3Params, WholeNumbersShowAndApplyWhatSinglePrecisionHostsKeep) {
  HostedPlugin plugin;
  IEditController* c = plugin.Controller();
  ASSERT_NE(c, nullptr);
  // Counts each value in each precision, so a whole number with 13 values adds 26. The total at
  // the end, 5102, fails if a parameter changes its kind or range, or if the loops skip some.
  int checked = 0;
  for (int index = 0; index < kParamCount; ++index) {
    const ParamSpec& spec = ParamInfo(index);
    if (spec.mKind == ParamKind::kDouble) continue;
    const ParamID id = ParamID(index);
    const int lo = int(spec.mMin), hi = int(spec.mMax);
    for (int k = lo; k <= hi; ++k) {
      const std::string shown = spec.mKind == ParamKind::kBool ? (k ? "on" : "off") : std::to_string(k);
      const double exact = double(k - lo) / double(hi - lo);
      // On a range 100 wide, step 70 is 0.7, which single precision keeps as about 0.69999999.
      // That scales to 69.999999, so cutting off the fraction would give 69; the conversion has to
      // round to the nearest.
      for (const double u : {exact, double(float(exact))}) {
        SCOPED_TRACE(spec.mName + " " + std::to_string(k) + (u == exact ? " (double)" : " (single)"));
        String128 text;
        ASSERT_EQ(c->getParamStringByValue(id, u, text), kResultOk);
        EXPECT_EQ(Narrow(text), shown);
        EXPECT_EQ(c->normalizedParamToPlain(id, u), double(k));
        ASSERT_EQ(c->setParamNormalized(id, u), kResultOk);
        EXPECT_EQ(plugin.Plain(id), double(k));
        // Without this step the check after the process call would pass on the value the
        // controller has just stored, even if the process call applied nothing. Zero moves to 1,
        // everything else to 0, so the value differs from u each time.
        c->setParamNormalized(id, exact == 0.0 ? 1.0 : 0.0);  // away, then back through process
        plugin.SetNormalised(id, u);
        EXPECT_EQ(plugin.Plain(id), double(k));

        ParamValue typed = -1.0;
        // Parses the text shown for u, and must come before the loop below, which overwrites that
        // buffer.
        ASSERT_EQ(c->getParamValueByString(id, text, typed), kResultOk);
        // A host may keep the typed value in single precision as well, so both forms have to lead
        // back to k and to the same text.
        for (const double kept : {typed, double(float(typed))}) {
          EXPECT_EQ(c->normalizedParamToPlain(id, kept), double(k));
          ASSERT_EQ(c->getParamStringByValue(id, kept, text), kResultOk);
          EXPECT_EQ(Narrow(text), shown);
        }
        ++checked;
      }
    }
  }
  // Every int and switch: delay, Haas, five rooms' switch, size and depth,
  // low cut, its quality, the two modes and the largest partition.
  EXPECT_EQ(checked, 2 * (1001 + 101 + 5 * (2 + 13 + 51) + 1001 + 101 + 2 + 2 + 13));
}

// The plug-in is neither set up nor run here, so what is read back is what the controller itself
// stored.
TEST(Vst3Params, ControllerSetValueStoresWithoutProcessing) {
  HostedPlugin plugin;
  IEditController* c = plugin.Controller();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->setParamNormalized(kMaxFftPow, 0.5), kResultOk);
  EXPECT_EQ(c->getParamNormalized(kMaxFftPow), 0.5);
  // NaN compares false with every bound, so a plain range check can let it through. It must be
  // refused, and the 0.5 stored before must remain.
  EXPECT_NE(c->setParamNormalized(kMaxFftPow, std::nan("")), kResultOk);
  EXPECT_EQ(c->getParamNormalized(kMaxFftPow), 0.5);
  EXPECT_EQ(c->setParamNormalized(kBypassId, 1.0), kResultOk);
  EXPECT_EQ(c->getParamNormalized(kBypassId), 1.0);
}

TEST(Vst3Params, RootUnitWithTheFactoryPresets) {
  HostedPlugin plugin;
  IUnitInfo* u = plugin.Units();
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->getUnitCount(), 1);
  UnitInfo unit;
  ASSERT_EQ(u->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, 0);
  EXPECT_EQ(unit.parentUnitId, -1);
  EXPECT_EQ(Narrow(unit.name), "Root Unit");
  // The unit's program list carries the same ID as the preset parameter, which is how the names
  // below belong to that parameter's steps.
  EXPECT_EQ(unit.programListId, int32(kPresetId));

  ASSERT_EQ(u->getProgramListCount(), 1);
  ProgramListInfo list;
  ASSERT_EQ(u->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, int32(kPresetId));
  EXPECT_EQ(Narrow(list.name), "Factory Presets");
  ASSERT_EQ(list.programCount, 28);
  // Names come in the order of the preset table, so program k is the one the preset parameter
  // selects at k / 27.
  for (int i = 0; i < 28; ++i) {
    String128 name;
    ASSERT_EQ(u->getProgramName(list.id, i, name), kResultOk);
    EXPECT_EQ(Narrow(name), FactoryPresetAt(i).mName);
  }
  String128 name;
  // The last program is 27, so 28 is the first index to refuse; a list ID other than the one
  // reported is refused too.
  EXPECT_NE(u->getProgramName(list.id, 28, name), kResultOk);
  EXPECT_NE(u->getProgramName(12345, 0, name), kResultOk);
  String128 first;
  ASSERT_EQ(u->getProgramName(list.id, 0, first), kResultOk);
  EXPECT_EQ(Narrow(first), "Default");
  EXPECT_EQ(u->getSelectedUnit(), 0);
}

}  // namespace
}  // namespace olvenna::test
