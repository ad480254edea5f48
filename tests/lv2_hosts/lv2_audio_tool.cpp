// olvenna_lv2_audio_tool: what the tests of the bundle in real hosts need
// around those hosts (lv2file, Ardour, PipeWire), beside the impulse that
// olvenna_render_compare writes.
//   latency URI RATE BLOCK           the latency the plug-in reports on its
//                                    port once set up for that block (lilv,
//                                    bundles found on LV2_PATH)
//   onset FILE.wav                   the first frame whose left sample
//                                    reaches 1e-4 of the file's peak (what
//                                    a host's resampler rings before the
//                                    impulse stays below)
//   check REF.wav OTHER.wav OFFSET   OTHER from frame OFFSET on against REF
//                                    over their common length: the relative
//                                    RMS difference, exit code 1 above 1e-5
//                                    or when less than MIN_SECONDS (default
//                                    1) could be compared

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

namespace {

constexpr double kLimit = 1e-5;

struct Audio {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  // Frames, not samples: 96000 stereo samples are 48000 frames. An Audio that was never filled has
  // no channels and gives 0 instead of dividing by zero.
  long Frames() const { return channels ? long(samples.size()) / channels : 0; }
};

bool Read(const char* path, Audio& a) {
  // libsndfile wants the info cleared before a file is opened for reading.
  SF_INFO info{};
  SNDFILE* f = sf_open(path, SFM_READ, &info);
  if (!f) {
    // There is no handle to ask after a failed open; a null one makes libsndfile report its last
    // open error.
    std::fprintf(stderr, "cannot read %s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  a.rate = info.samplerate;
  a.channels = info.channels;
  a.samples.resize(std::size_t(info.frames) * std::size_t(info.channels));
  // Integer formats arrive scaled to the range -1 to 1, so files of different sample formats can
  // be compared directly.
  sf_readf_float(f, a.samples.data(), info.frames);
  sf_close(f);
  return true;
}

// Takes two passes, since the threshold depends on the peak: the first finds the left channel's
// peak, the second the first frame to reach the threshold. A peak of 0.5 puts it at 5e-5.
int Onset(const char* path) {
  Audio a;
  if (!Read(path, a)) return 1;
  float peak = 0.0f;
  for (long n = 0; n < a.Frames(); ++n) peak = std::max(peak, std::fabs(a.samples[std::size_t(n * a.channels)]));
  // Without the test for a positive peak, the first frame of a silent file would reach a threshold
  // of zero and be reported as the onset.
  for (long n = 0; n < a.Frames(); ++n)
    if (peak > 0.0f && std::fabs(a.samples[std::size_t(n * a.channels)]) >= 1e-4f * peak) {
      std::printf("%ld\n", n);
      return 0;
    }
  std::fprintf(stderr, "%s is silent\n", path);
  return 1;
}

int Check(const char* refPath, const char* otherPath, long offset) {
  Audio ref, other;
  if (!Read(refPath, ref) || !Read(otherPath, other)) return 1;
  if (ref.channels != other.channels || ref.rate != other.rate) {
    std::fprintf(stderr, "%s: %d channels at %d Hz, %s: %d at %d Hz\n", refPath, ref.channels, ref.rate, otherPath,
                 other.channels, other.rate);
    return 1;
  }
  // With 96000 reference frames, 100000 in the other file and an offset of 2048, the smaller of
  // 96000 and 97952 is compared. An offset past the end makes this negative, which the length test
  // below turns away.
  const long frames = std::min(ref.Frames(), other.Frames() - offset);
  const char* minSeconds = std::getenv("MIN_SECONDS");
  // The minimum is in frames at the files' common rate: MIN_SECONDS=0.5 at 48000 Hz asks for
  // 24000.
  const double minimum = (minSeconds ? std::atof(minSeconds) : 1.0) * ref.rate;
  if (offset < 0 || frames < minimum) {
    std::fprintf(stderr, "only %ld frames to compare from offset %ld\n", frames, offset);
    return 1;
  }
  double diff = 0.0, energy = 0.0;
  for (long n = 0; n < frames * ref.channels; ++n) {
    const double r = ref.samples[std::size_t(n)];
    // Samples are interleaved, so the offset in frames is multiplied by the channel count; this
    // keeps left against left.
    const double d = other.samples[std::size_t(n + offset * ref.channels)] - r;
    diff += d * d;
    energy += r * r;
  }
  // A silent reference counts as a full difference, so two silent files do not pass as equal.
  const double relative = energy > 0.0 ? std::sqrt(diff / energy) : 1.0;
  std::printf("relative RMS difference %.3g over %ld frames (offset %ld)\n", relative, frames, offset);
  // A NaN difference compares false here and so ends in exit code 1.
  return relative <= kLimit ? 0 : 1;
}

int Latency(const char* uri, double rate, int block) {
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* node = lilv_new_uri(world, uri);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
  if (!plugin) {
    std::fprintf(stderr, "no plug-in %s on LV2_PATH\n", uri);
    return 1;
  }
  // The options lv2file and Ardour give: the block, and a map for them.
  static std::vector<std::string> uris;
  // The lambda has to become a plain C function pointer and can capture nothing, which is why the
  // table is static. Ids are the position plus one, as 0 is no valid URID: below, the nominal
  // length gets 1, the Int type 2 and the maximum length 3, and the second request for Int finds 2
  // again.
  LV2_URID_Map map{nullptr, [](LV2_URID_Map_Handle, const char* u) {
                     for (std::size_t i = 0; i < uris.size(); ++i)
                       if (uris[i] == u) return LV2_URID(i + 1);
                     uris.push_back(u);
                     return LV2_URID(uris.size());
                   }};
  int32_t b = block;
  // Both lengths point at the same block value, and the entry with key 0 ends the list.
  const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0, map.map(nullptr, LV2_BUF_SIZE__nominalBlockLength),
                                         sizeof b, map.map(nullptr, LV2_ATOM__Int), &b},
                                        {LV2_OPTIONS_INSTANCE, 0, map.map(nullptr, LV2_BUF_SIZE__maxBlockLength),
                                         sizeof b, map.map(nullptr, LV2_ATOM__Int), &b},
                                        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  const LV2_Feature mapFeature{LV2_URID__map, &map}, optionsFeature{LV2_OPTIONS__options, (void*)options};
  const LV2_Feature* features[] = {&mapFeature, &optionsFeature, nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(plugin, rate, features);
  const uint32_t n = lilv_plugin_get_num_ports(plugin);
  const uint32_t latencyPort = lilv_plugin_get_latency_port_index(plugin);
  // The latency index is checked against the port count because it later indexes controls.
  if (!instance || latencyPort >= n) return 1;
  std::vector<float> controls(n, 0.0f);
  // Fills in the defaults by port index. lilv leaves NaN where a port has none, which the loop
  // below replaces with 0.
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, controls.data());
  std::vector<float> audio(std::size_t(block), 0.0f);
  LilvNode* audioPort = lilv_new_uri(world, LV2_CORE__AudioPort);
  for (uint32_t i = 0; i < n; ++i) {
    const bool isAudio = lilv_port_is_a(plugin, lilv_plugin_get_port_by_index(plugin, i), audioPort);
    if (std::isnan(controls[i])) controls[i] = 0.0f;
    // All audio ports share one buffer, which is enough because the only run is of 0 frames. The
    // plug-in keeps these addresses, so neither vector may be resized from here on.
    lilv_instance_connect_port(instance, i, isAudio ? audio.data() : &controls[i]);
  }
  lilv_instance_activate(instance);
  // A run of 0 frames processes no audio but lets the plug-in write its control outputs, the
  // latency among them.
  lilv_instance_run(instance, 0);
  std::printf("%d\n", int(controls[latencyPort]));
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
  // The nodes were made in the world, so they are freed before it.
  lilv_node_free(audioPort);
  lilv_node_free(node);
  lilv_world_free(world);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "latency" && argc == 5) return Latency(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
  if (command == "onset" && argc == 3) return Onset(argv[2]);
  if (command == "check" && argc == 5) return Check(argv[2], argv[3], std::atol(argv[4]));
  // Reached for an unknown command or a wrong number of arguments; code 2 keeps this apart from
  // the 1 of a failed command.
  std::fprintf(stderr,
               "usage: %s latency URI RATE BLOCK | onset FILE.wav | "
               "check REF.wav OTHER.wav OFFSET\n",
               argv[0]);
  return 2;
}
