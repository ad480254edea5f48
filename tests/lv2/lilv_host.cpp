/*
 * Hosts LV2 plugins for the tests through lilv. One process-wide host loads the plugin folder once
 * and keeps the URI nodes and the URI-to-number map that hosted plugins share. Constructing a
 * hosted plugin finds it, builds its features, instantiates it and connects each port to memory
 * the object owns. Tests then write controls through Control(), pass audio through Run(), and move
 * presets and state in and out by way of the two port-value callbacks, which work on the same
 * control slots the plugin reads.
 */
#include "lv2/lilv_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>

namespace olvenna::test {

namespace {

// Each audio port's buffer has this fixed size, and Run() copies without checking, so no single
// block length may exceed it.
constexpr int kBufferFrames = 1 << 17;  // the longest run() a test makes

}  // namespace

// Both handles are the object's own address, so it must stay in place while a plugin holds either
// feature.
UridMap::UridMap() {
  mMap.handle = this;
  mMap.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->Map(uri); };
  mUnmap.handle = this;
  mUnmap.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*>(h)->Unmap(id); };
}

LV2_URID UridMap::Map(const char* uri) {
  // Ids count from 1, since LV2 reserves 0 for "no URID". The first URI gets 1, the second 2, and
  // a repeated URI keeps the id it has.
  auto [it, added] = mIds.try_emplace(uri, LV2_URID(mUris.size() + 1));
  if (added) mUris.push_back(uri);
  return it->second;
}

const char* UridMap::Unmap(LV2_URID id) const {
  return id >= 1 && id <= mUris.size() ? mUris[id - 1].c_str() : nullptr;
}

LilvHost& LilvHost::Get() {
  static LilvHost host;
  return host;
}

// Only the build's folder, as a host given LV2_PATH=build/lv2 sees it.
LilvHost::LilvHost() : mWorld(lilv_world_new()) {
  // The path must be set before lilv_world_load_all, which reads it to find the bundles.
  LilvNode* path = lilv_new_string(mWorld, OLVENNA_LV2_DIR);
  lilv_world_set_option(mWorld, LILV_OPTION_LV2_PATH, path);
  lilv_node_free(path);
  lilv_world_load_all(mWorld);
}

LilvHost::~LilvHost() {
  // Nodes belong to the world, so they go first.
  for (auto& [uri, node] : mNodes) lilv_node_free(node);
  lilv_world_free(mWorld);
}

const LilvNode* LilvHost::Node(const std::string& uri) {
  // Each URI's node is made once and stays owned by the host; callers must not free it.
  auto [it, added] = mNodes.try_emplace(uri, nullptr);
  if (added) it->second = lilv_new_uri(mWorld, uri.c_str());
  return it->second;
}

const LilvPlugin* LilvHost::Plugin(const std::string& uri) {
  return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mWorld), Node(uri));
}

HostedLv2::HostedLv2(const std::string& uri, double rate, HostFeatures features) {
  LilvHost& host = LilvHost::Get();
  mPlugin = host.Plugin(uri);
  // An unknown URI stops here, with no instance, ports or buffers set up.
  if (!mPlugin) return;
  UridMap& urids = host.Urids();
  // Option keys and types are themselves URIDs, so options are offered only together with the map.
  if (features.urids) {
    mFeatures.push_back({LV2_URID__map, urids.MapFeatureData()});
    mFeatures.push_back({LV2_URID__unmap, urids.UnmapFeatureData()});
    mNominal = features.nominalBlock;
    mMax = features.maxBlock;
    const LV2_URID atomInt = urids.Map(LV2_ATOM__Int);
    // A length of zero or less is not announced. The option points at the member, not a local, so
    // the value outlives this constructor.
    if (mNominal > 0)
      mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
                          atomInt, &mNominal});
    if (mMax > 0)
      mOptions.push_back(
          {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt, &mMax});
    // The zeroed entry ends the list. data() is taken only after this last push, because growing
    // the vector could move it.
    mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    mFeatures.push_back({LV2_OPTIONS__options, mOptions.data()});
  }
  // Addresses are taken once mFeatures is complete, for the same reason; the null pointer ends the
  // array.
  for (const LV2_Feature& f : mFeatures) mFeaturePtrs.push_back(&f);
  mFeaturePtrs.push_back(nullptr);
  mInstance = lilv_plugin_instantiate(mPlugin, rate, Features());
  if (!mInstance) return;

  const uint32_t n = lilv_plugin_get_num_ports(mPlugin);
  mControls.assign(n, 0.0f);
  std::vector<float> defaults(n, 0.0f);
  lilv_plugin_get_port_ranges_float(mPlugin, nullptr, nullptr, defaults.data());
  for (uint32_t i = 0; i < n; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(mPlugin, i);
    mPortOfSymbol[lilv_node_as_string(lilv_port_get_symbol(mPlugin, port))] = i;
    const bool audio = lilv_port_is_a(mPlugin, port, host.Node(LV2_CORE__AudioPort));
    const bool input = lilv_port_is_a(mPlugin, port, host.Node(LV2_CORE__InputPort));
    if (audio) (input ? mAudioInPorts : mAudioOutPorts).push_back(i);
    // lilv reports NaN for a port without a default; its slot stays 0.
    if (!std::isnan(defaults[i])) mControls[i] = defaults[i];
  }
  mAudioIn.assign(mAudioInPorts.size(), std::vector<float>(kBufferFrames));
  mAudioOut.assign(mAudioOutPorts.size(), std::vector<float>(kBufferFrames));
  ConnectAll();
}

HostedLv2::~HostedLv2() {
  if (mInstance) lilv_instance_free(mInstance);
}

void HostedLv2::ConnectAll() {
  const uint32_t n = lilv_plugin_get_num_ports(mPlugin);
  // Every port first gets a control slot, then audio and latency ports are connected again to
  // their real targets. The plugin keeps these addresses, so neither mControls nor the buffers may
  // be resized afterwards.
  for (uint32_t i = 0; i < n; ++i) lilv_instance_connect_port(mInstance, i, &mControls[i]);
  for (std::size_t c = 0; c < mAudioInPorts.size(); ++c)
    lilv_instance_connect_port(mInstance, mAudioInPorts[c], mAudioIn[c].data());
  for (std::size_t c = 0; c < mAudioOutPorts.size(); ++c)
    lilv_instance_connect_port(mInstance, mAudioOutPorts[c], mAudioOut[c].data());
  const uint32_t latency = lilv_plugin_get_latency_port_index(mPlugin);
  // The index is below n only if a latency port exists. Its value then arrives in mLatency, not in
  // the slot Control() returns.
  if (latency < n) lilv_instance_connect_port(mInstance, latency, &mLatency);
}

// The reference is to the slot the plugin is connected to, so a write takes effect at the next
// run. An unknown symbol fails the test and yields a float no port uses.
float& HostedLv2::Control(const std::string& symbol) {
  static float none = 0.0f;
  auto it = mPortOfSymbol.find(symbol);
  if (it == mPortOfSymbol.end()) {
    ADD_FAILURE() << "no port " << symbol;
    return none;
  }
  return mControls[it->second];
}

void HostedLv2::RunFrames(int n) { lilv_instance_run(mInstance, uint32_t(n)); }

std::vector<std::vector<float>> HostedLv2::Run(const std::vector<std::vector<float>>& in,
                                               const std::vector<int>& lengths) {
  // Block lengths are used in rotation and the last is cut to fit: 10 frames with lengths {4, 3}
  // run as 4, 3, 3. Lengths must be positive, and the input needs a channel of equal length for
  // each audio input port.
  const std::size_t frames = in.empty() ? 0 : in[0].size();
  std::vector<std::vector<float>> out(mAudioOut.size(), std::vector<float>(frames));
  std::size_t at = 0;
  for (std::size_t call = 0; at < frames; ++call) {
    const std::size_t n = std::min<std::size_t>(std::size_t(lengths[call % lengths.size()]), frames - at);
    for (std::size_t c = 0; c < mAudioIn.size(); ++c) std::copy_n(in[c].begin() + long(at), n, mAudioIn[c].begin());
    RunFrames(int(n));
    for (std::size_t c = 0; c < mAudioOut.size(); ++c)
      std::copy_n(mAudioOut[c].begin(), n, out[c].begin() + long(at));
    at += n;
  }
  return out;
}

// ---- presets and state ------------------------------------------------------------

const void* HostedLv2::GetPortValue(const char* symbol, void* self, uint32_t* size, uint32_t* type) {
  auto* h = static_cast<HostedLv2*>(self);
  auto it = h->mPortOfSymbol.find(symbol);
  if (it == h->mPortOfSymbol.end()) return nullptr;
  *size = sizeof(float);
  *type = LilvHost::Get().Urids().Map(LV2_ATOM__Float);
  return &h->mControls[it->second];
}

void HostedLv2::SetPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
  // Saved numbers may come back as float, double or integer, and all are converted to the float
  // slot. A symbol the plugin lacks is skipped, while any other type fails the test.
  auto* h = static_cast<HostedLv2*>(self);
  auto it = h->mPortOfSymbol.find(symbol);
  UridMap& urids = LilvHost::Get().Urids();
  if (it == h->mPortOfSymbol.end() || !value) return;
  if (type == urids.Map(LV2_ATOM__Float) && size == sizeof(float)) {
    std::memcpy(&h->mControls[it->second], value, sizeof(float));
  } else if (type == urids.Map(LV2_ATOM__Double) && size == sizeof(double)) {
    double d;
    std::memcpy(&d, value, sizeof d);
    h->mControls[it->second] = float(d);
  } else if (type == urids.Map(LV2_ATOM__Int) && size == sizeof(int32_t)) {
    int32_t i;
    std::memcpy(&i, value, sizeof i);
    h->mControls[it->second] = float(i);
  } else {
    ADD_FAILURE() << "port " << symbol << ": a value of type " << urids.Unmap(type);
  }
}

bool HostedLv2::ApplyPreset(const std::string& label) {
  LilvHost& host = LilvHost::Get();
  LilvNodes* presets = lilv_plugin_get_related(mPlugin, host.Node(LV2_PRESETS__Preset));
  bool applied = false;
  LILV_FOREACH(nodes, i, presets) {
    const LilvNode* preset = lilv_nodes_get(presets, i);
    // Until its resource is loaded, a preset may be known only by URI, so this must precede the
    // label lookup.
    lilv_world_load_resource(host.World(), preset);
    LilvNodes* labels = lilv_world_find_nodes(host.World(), preset, host.Node(LILV_NS_RDFS "label"), nullptr);
    const bool match = labels && lilv_nodes_size(labels) == 1 &&
                       label == lilv_node_as_string(lilv_nodes_get_first(labels));
    lilv_nodes_free(labels);
    if (!match) continue;
    LilvState* state = lilv_state_new_from_world(host.World(), host.Urids().MapFeatureData(), preset);
    if (state) {
      // Port values reach mControls through SetPortValue. The loop goes on after a match, so with
      // duplicate labels the last one restored wins.
      lilv_state_restore(state, mInstance, &SetPortValue, this, 0, Features());
      lilv_state_free(state);
      applied = true;
    }
  }
  lilv_nodes_free(presets);
  return applied;
}

std::string HostedLv2::SaveState() {
  LilvHost& host = LilvHost::Get();
  // Control values are collected through GetPortValue. The null directories mean no place is given
  // for files.
  LilvState* state = lilv_state_new_from_instance(mPlugin, mInstance, host.Urids().MapFeatureData(), nullptr, nullptr,
                                                  nullptr, nullptr, &GetPortValue, this, 0, Features());
  if (!state) return {};
  char* text = lilv_state_to_string(host.World(), host.Urids().MapFeatureData(), host.Urids().UnmapFeatureData(),
                                    state, "urn:olvenna:test-state", nullptr);
  lilv_state_free(state);
  // Copied before lilv's own string is released; a failed serialisation gives an empty string.
  std::string s = text ? text : "";
  lilv_free(text);
  return s;
}

bool HostedLv2::RestoreState(const std::string& turtle) {
  LilvHost& host = LilvHost::Get();
  LilvState* state = lilv_state_new_from_string(host.World(), host.Urids().MapFeatureData(), turtle.c_str());
  // False means only that the text gave no state; a port value that is skipped or refused still
  // ends in true.
  if (!state) return false;
  lilv_state_restore(state, mInstance, &SetPortValue, this, 0, Features());
  lilv_state_free(state);
  return true;
}

}  // namespace olvenna::test
