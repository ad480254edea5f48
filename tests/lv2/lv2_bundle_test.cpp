// The bundle as a host reads it: the two plug-ins by URI, their ports
// against the parameter table, what they require, and what they refuse.

#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>

#include "lv2/lilv_host.h"
#include "plugin/param_table.h"

namespace olvenna::test {
namespace {

// One pass of the port test. The URI is held by reference, so it has to name a string that
// outlives the loop, as the two constants do.
struct Variant {
  const std::string& uri;
  int channels;
};

// The property's node belongs to the host and is not freed here, unlike the nodes lilv hands over
// to the caller in the test below.
bool HasProperty(const LilvPlugin* p, const LilvPort* port, const char* property) {
  return lilv_port_has_property(p, port, LilvHost::Get().Node(property));
}

// Walks the parameter table and the plug-in's ports side by side, for both variants with one index
// formula. A parameter in use that is added, dropped or moved on one side alone puts the two out
// of step and fails here.
TEST(Lv2Bundle, PortsFollowTheParameterTable) {
  for (const Variant v : {Variant{kStereoUri, 2}, Variant{kMonoUri, 1}}) {
    SCOPED_TRACE(v.uri);
    const LilvPlugin* p = LilvHost::Get().Plugin(v.uri);
    ASSERT_NE(p, nullptr);
    LilvNodes* required = lilv_plugin_get_required_features(p);
    EXPECT_EQ(lilv_nodes_size(required), 0u);  // lv2proc and lv2apply load it
    lilv_nodes_free(required);
    LilvNodes* optional = lilv_plugin_get_optional_features(p);
    EXPECT_TRUE(lilv_nodes_contains(optional, LilvHost::Get().Node(LV2_CORE__hardRTCapable)));
    lilv_nodes_free(optional);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, LilvHost::Get().Node(LV2_CORE__AudioPort),
                                                 LilvHost::Get().Node(LV2_CORE__InputPort), nullptr),
              uint32_t(v.channels));
    // The fixed ports follow the audio ports, with c channels: enabled at 2c, latency at 2c + 1,
    // freewheel at 2c + 2, parameters from 2c + 3. Stereo gives 4, 5, 6 and 7, mono 2, 3, 4 and 5.
    EXPECT_EQ(lilv_plugin_get_latency_port_index(p), uint32_t(2 * v.channels + 1));
    const LilvPort* enabled = lilv_plugin_get_port_by_designation(p, LilvHost::Get().Node(LV2_CORE__InputPort),
                                                                  LilvHost::Get().Node(LV2_CORE__enabled));
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(lilv_port_get_index(p, enabled), uint32_t(2 * v.channels));

    // One port per parameter a host may automate, in the table's order,
    // with its range, default and kind; the placeholders have none.
    const LilvPort* freewheel = lilv_plugin_get_port_by_designation(p, LilvHost::Get().Node(LV2_CORE__InputPort),
                                                                    LilvHost::Get().Node(LV2_CORE__freeWheeling));
    ASSERT_NE(freewheel, nullptr);
    EXPECT_EQ(lilv_port_get_index(p, freewheel), uint32_t(2 * v.channels + 2));
    uint32_t index = uint32_t(2 * v.channels + 3);
    for (int i = 0; i < kParamCount; ++i) {
      const ParamSpec& spec = ParamInfo(i);
      // Skipped before index moves on, so an unused table row leaves no gap in the port numbers.
      if (spec.mEffect == ParamEffect::kUnused) continue;
      SCOPED_TRACE(spec.mName);
      const LilvPort* port = lilv_plugin_get_port_by_index(p, index++);
      ASSERT_NE(port, nullptr);
      EXPECT_TRUE(lilv_port_is_a(p, port, LilvHost::Get().Node(LV2_CORE__ControlPort)));
      EXPECT_TRUE(lilv_port_is_a(p, port, LilvHost::Get().Node(LV2_CORE__InputPort)));
      LilvNode* name = lilv_port_get_name(p, port);
      EXPECT_EQ(lilv_node_as_string(name), spec.mName);
      lilv_node_free(name);
      LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
      lilv_port_get_range(p, port, &def, &min, &max);
      EXPECT_FLOAT_EQ(lilv_node_as_float(def), float(spec.mDefault));
      EXPECT_FLOAT_EQ(lilv_node_as_float(min), float(spec.mMin));
      EXPECT_FLOAT_EQ(lilv_node_as_float(max), float(spec.mMax));
      lilv_node_free(def), lilv_node_free(min), lilv_node_free(max);
      // Any kind but kDouble counts as whole numbers, so a switch has to be marked both integer
      // and toggled.
      EXPECT_EQ(HasProperty(p, port, LV2_CORE__integer), spec.mKind != ParamKind::kDouble);
      EXPECT_EQ(HasProperty(p, port, LV2_CORE__toggled), spec.mKind == ParamKind::kBool);
      const std::vector<std::string> menu = ParamMenuEntries(i);
      EXPECT_EQ(HasProperty(p, port, LV2_CORE__enumeration), !menu.empty());
      LilvScalePoints* points = lilv_port_get_scale_points(p, port);
      EXPECT_EQ(points ? lilv_scale_points_size(points) : 0u, menu.size());
      LILV_FOREACH(scale_points, k, points) {
        const LilvScalePoint* sp = lilv_scale_points_get(points, k);
        // The entry is found by the point's value, not by its place in the collection: with a
        // minimum of 1, a value of 3 is entry 2. The two assertions end the test before an entry
        // outside the menu is used as an index.
        const int entry = int(lilv_node_as_float(lilv_scale_point_get_value(sp)) - spec.mMin);
        ASSERT_GE(entry, 0);
        ASSERT_LT(std::size_t(entry), menu.size());
        EXPECT_EQ(lilv_node_as_string(lilv_scale_point_get_label(sp)), menu[std::size_t(entry)]);
      }
      lilv_scale_points_free(points);
    }
    // index now stands one past the last parameter port, so a surplus port at the end fails too.
    EXPECT_EQ(lilv_plugin_get_num_ports(p), index);
  }
  // Symbols from the names, as hosts and command lines address them.
  const LilvPlugin* p = LilvHost::Get().Plugin(kStereoUri);
  for (const char* symbol : {"time_delay", "high_decay", "size_0", "refl_4", "low_cut_freq",
                             "stereo_left_right_phase", "max_fft_pow", "in_l", "out_r", "enabled", "latency"}) {
    LilvNode* s = lilv_new_string(LilvHost::Get().World(), symbol);
    EXPECT_NE(lilv_plugin_get_port_by_symbol(p, s), nullptr) << symbol;
    lilv_node_free(s);
  }
}

TEST(Lv2Bundle, InstantiatesWithAndWithoutFeaturesAndRefusesBadRates) {
  for (const std::string& uri : {kStereoUri, kMonoUri}) {
    SCOPED_TRACE(uri);
    // Each instance is a temporary, destroyed at the end of its statement and never activated:
    // only the outcome of instantiating counts.
    EXPECT_TRUE(HostedLv2(uri, 48000, HostFeatures{.urids = false}).Ok());
    EXPECT_TRUE(HostedLv2(uri, 44100, HostFeatures{.urids = true, .nominalBlock = 64, .maxBlock = 8192}).Ok());
    EXPECT_FALSE(HostedLv2(uri, 1000, {}).Ok());
    EXPECT_FALSE(HostedLv2(uri, 2e6, {}).Ok());
  }
}

}  // namespace
}  // namespace olvenna::test
