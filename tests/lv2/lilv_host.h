#pragma once
// A test host on lilv: the bundle loaded by URI from the build's LV2 folder
// (OLVENNA_LV2_DIR) as hosts find it on LV2_PATH, instances made with the
// features a host chooses to give (none, as lv2apply; urid:map and block
// length options, as lv2file and Ardour), audio and control ports backed by
// buffers of the host's own, presets and state through lilv's own calls.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

namespace olvenna::test {

inline const std::string kStereoUri = "https://tarnwick.example.org/lv2/olvenna/stereo";
inline const std::string kMonoUri = "https://tarnwick.example.org/lv2/olvenna/mono";

// URIs to numbers and back, as every host keeps them.
class UridMap {
 public:
  UridMap();
  LV2_URID Map(const char* uri);
  const char* Unmap(LV2_URID id) const;
  LV2_URID_Map* MapFeatureData() { return &mMap; }
  LV2_URID_Unmap* UnmapFeatureData() { return &mUnmap; }

 private:
  std::map<std::string, LV2_URID> mIds;
  std::vector<std::string> mUris;
  LV2_URID_Map mMap;
  LV2_URID_Unmap mUnmap;
};

// The world, loaded once per test program.
class LilvHost {
 public:
  static LilvHost& Get();
  ~LilvHost();
  LilvWorld* World() { return mWorld; }
  UridMap& Urids() { return mUrids; }
  // Null when the world has no plug-in with this URI.
  const LilvPlugin* Plugin(const std::string& uri);
  // A node for a URI, owned by the host.
  const LilvNode* Node(const std::string& uri);

 private:
  LilvHost();
  LilvWorld* mWorld;
  UridMap mUrids;
  std::map<std::string, LilvNode*> mNodes;
};

// What an instance is given.
struct HostFeatures {
  bool urids = true;     // urid:map and urid:unmap
  int nominalBlock = 0;  // bufsz:nominalBlockLength (0: not given)
  int maxBlock = 0;      // bufsz:maxBlockLength (0: not given)
};

class HostedLv2 {
 public:
  // Instantiates (not yet activated); Ok() says whether it worked.
  HostedLv2(const std::string& uri, double rate, HostFeatures features = {});
  ~HostedLv2();
  HostedLv2(const HostedLv2&) = delete;
  HostedLv2& operator=(const HostedLv2&) = delete;

  bool Ok() const { return mInstance != nullptr; }
  const LilvPlugin* Plugin() const { return mPlugin; }
  LilvInstance* Instance() { return mInstance; }
  int Channels() const { return int(mAudioIn.size()); }
  void Activate() { lilv_instance_activate(mInstance); }
  void Deactivate() { lilv_instance_deactivate(mInstance); }

  // Control ports by symbol; a symbol the plug-in lacks fails the test.
  float& Control(const std::string& symbol);
  float Latency() const { return mLatency; }

  // Runs the frames of `in` (one vector per channel) through in calls of
  // the given lengths, repeated; returns the output, as long as the input.
  std::vector<std::vector<float>> Run(const std::vector<std::vector<float>>& in, const std::vector<int>& lengths);
  // One run() of n frames from the host's own buffers (kept between calls).
  void RunFrames(int n);
  float* In(int ch) { return mAudioIn[std::size_t(ch)].data(); }
  float* Out(int ch) { return mAudioOut[std::size_t(ch)].data(); }

  // Presets and state through lilv.
  bool ApplyPreset(const std::string& label);
  // The state as lilv saves it (chunk and port values), as Turtle text.
  std::string SaveState();
  bool RestoreState(const std::string& turtle);

 private:
  void ConnectAll();
  const LV2_Feature* const* Features() { return mFeaturePtrs.data(); }
  static const void* GetPortValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
  static void SetPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);

  const LilvPlugin* mPlugin = nullptr;
  LilvInstance* mInstance = nullptr;
  int mBufferFrames = 0;
  std::vector<std::vector<float>> mAudioIn, mAudioOut;
  std::vector<uint32_t> mAudioInPorts, mAudioOutPorts;
  std::map<std::string, uint32_t> mPortOfSymbol;
  std::vector<float> mControls;  // by port index
  float mLatency = -1.0f;
  // Features (kept alive for the instance's life).
  int32_t mNominal = 0, mMax = 0;
  std::vector<LV2_Options_Option> mOptions;
  std::vector<LV2_Feature> mFeatures;
  std::vector<const LV2_Feature*> mFeaturePtrs;
};

}  // namespace olvenna::test
