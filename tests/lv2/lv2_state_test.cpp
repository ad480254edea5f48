// Presets and state as hosts keep them through lilv: a factory preset by
// its label, a saved state restored into a new instance (bit for bit the
// same output), and the newest of a restored state and a moved port wins.

#include <gtest/gtest.h>

#include <cmath>

#include "lv2/lilv_host.h"
#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "plugin/param_table.h"
#include "support/reference.h"
#include "support/synthesised_ir.h"

namespace olvenna::test {
namespace {

using Channels = std::vector<std::vector<float>>;

constexpr double kRate = 48000;
constexpr int kBlock = 256;
const HostFeatures kFeatures{.nominalBlock = kBlock, .maxBlock = kBlock};

Channels Impulse(int channels, int frames) {
  Channels in(std::size_t(channels), std::vector<float>(std::size_t(frames), 0.0f));
  for (auto& ch : in) ch[0] = 1.0f;
  return in;
}

// The left output of an impulse against the response of `values`.
double WorstError(HostedLv2& plugin, const ParamValues& values) {
  const std::vector<float> ir = SynthesisedIr(values, int(kRate), kBlock);
  plugin.RunFrames(0);
  const int latency = int(plugin.Latency());
  const int frames = latency + 4000;
  const Channels out = plugin.Run(Impulse(plugin.Channels(), frames), {kBlock});
  double worst = 0.0, peak = 0.0;
  for (int n = 0; n < frames; ++n) {
    const double expected = n >= latency && std::size_t(n - latency) < ir.size() ? ir[std::size_t(n - latency)] : 0.0;
    worst = std::max(worst, std::fabs(out[0][std::size_t(n)] - expected));
    peak = std::max(peak, std::fabs(expected));
  }
  return peak > 0.0 ? worst / peak : 1.0;
}

ParamValues PresetValues(std::string_view name) {
  for (const FactoryPreset& p : FactoryPresets())
    if (p.mName == name) {
      ParamValues v{};
      std::copy(p.mValues.begin(), p.mValues.end(), v.begin());
      return v;
    }
  ADD_FAILURE() << "no preset " << name;
  return DefaultParamValues();
}

// Recalled before activation (a host opening a project), or after it and
// before the first run (lv2file): heard from the first sample either way.
TEST(Lv2State, FactoryPresetsByLabelAreHeard) {
  for (const std::string& uri : {kStereoUri, kMonoUri}) {
    for (const char* name : {"Hall", "Echo", "Plate-bright"}) {
      for (const bool activateFirst : {false, true}) {
        SCOPED_TRACE(uri + " " + name + (activateFirst ? ", activated first" : ""));
        HostedLv2 plugin(uri, kRate, kFeatures);
        ASSERT_TRUE(plugin.Ok());
        if (activateFirst) plugin.Activate();
        ASSERT_TRUE(plugin.ApplyPreset(name));
        if (!activateFirst) plugin.Activate();
        EXPECT_LT(WorstError(plugin, PresetValues(name)), 2e-5);
      }
    }
  }
  HostedLv2 plugin(kStereoUri, kRate, kFeatures);
  EXPECT_FALSE(plugin.ApplyPreset("No such preset"));
}

// What a host saves (the chunk and every port) makes a new instance sound
// exactly as the one it was saved from.
TEST(Lv2State, SavedStateRestoresIntoANewInstanceBitForBit) {
  HostedLv2 a(kStereoUri, kRate, kFeatures);
  ASSERT_TRUE(a.Ok());
  ASSERT_TRUE(a.ApplyPreset("Plate-bent"));
  a.Control("time_delay") = 12.0f;
  a.Control("stereo_mid_side") = 0.4f;
  a.Control("gain") = -2.5f;
  a.Activate();
  Channels in(2);
  in[0] = Noise(6000, 50);
  in[1] = Noise(6000, 51);
  const Channels first = a.Run(in, {kBlock});
  const std::string saved = a.SaveState();
  ASSERT_NE(saved.find("state"), std::string::npos) << saved;

  HostedLv2 b(kStereoUri, kRate, kFeatures);
  ASSERT_TRUE(b.Ok());
  ASSERT_TRUE(b.RestoreState(saved));
  b.Activate();
  const Channels second = b.Run(in, {kBlock});
  for (std::size_t ch = 0; ch < 2; ++ch)
    for (std::size_t n = 0; n < first[ch].size(); ++n) ASSERT_EQ(first[ch][n], second[ch][n]) << ch << " " << n;
}

// The chunk restored after the ports holds until a port moves; a port
// moved after the chunk is applied over it.
TEST(Lv2State, TheNewestOfChunkAndPortWins) {
  HostedLv2 source(kStereoUri, kRate, kFeatures);
  ASSERT_TRUE(source.Ok());
  source.Control("high_decay") = 300.0f;
  source.Activate();
  source.RunFrames(kBlock);
  const std::string saved = source.SaveState();

  HostedLv2 plugin(kStereoUri, kRate, kFeatures);
  ASSERT_TRUE(plugin.Ok());
  plugin.Control("high_decay") = 50.0f;
  plugin.Activate();
  plugin.RunFrames(kBlock);
  // The chunk alone, as a host restoring only the plug-in's own state.
  {
    LilvState* state = lilv_state_new_from_string(LilvHost::Get().World(), LilvHost::Get().Urids().MapFeatureData(),
                                                  saved.c_str());
    ASSERT_NE(state, nullptr);
    plugin.Deactivate();
    LV2_Feature map{LV2_URID__map, LilvHost::Get().Urids().MapFeatureData()};
    const LV2_Feature* features[] = {&map, nullptr};
    lilv_state_restore(state, plugin.Instance(), nullptr, nullptr, 0, features);
    lilv_state_free(state);
  }
  plugin.Activate();
  ParamValues values = DefaultParamValues();
  values[kHighDecay] = 300.0;
  EXPECT_LT(WorstError(plugin, values), 2e-5);

  plugin.Control("high_decay") = 60.0f;
  plugin.Deactivate();
  plugin.Activate();
  values[kHighDecay] = 60.0;
  EXPECT_LT(WorstError(plugin, values), 2e-5);
}

}  // namespace
}  // namespace olvenna::test
