// The bundle's Contents/Resources, which hosts read instead of loading the
// module: moduleinfo.json is JSON with only the keys hosts parse (some
// refuse the file over one they do not know) and says what the loaded
// module's factory says; the snapshots it lists are the editor's pictures
// at their scales.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "pluginterfaces/base/ipluginbase.h"
#include "vst3_host/hosted_plugin.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;
using nlohmann::json;
namespace fs = std::filesystem;

// Contents/<architecture>/<module> -> Contents/Resources.
fs::path Resources() { return fs::path(ModulePath()).parent_path().parent_path() / "Resources"; }

// Gathers just the object's own keys, not those of nested objects. As a set they compare without
// regard to order, and a missing key fails the comparison as surely as an extra one.
std::set<std::string> Keys(const json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// Writes the 16 bytes in the order they are stored, two upper-case digits each, 32 in all. The
// cast matters where char is signed: the byte 0x9A would otherwise widen to FFFFFF9A, and the
// three-character buffer would keep just "FF".
std::string Hex(const TUID id) {
  std::string text;
  char byte[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(id[i]));
    text += byte;
  }
  return text;
}

// Width and height from a PNG's header chunk; {0, 0} when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Enough for the 8-byte signature, the chunk's length and type (4 bytes each), then width and
  // height (4 bytes each).
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // A file that is missing or shorter than 24 bytes leaves the stream failed, so it ends here too,
  // before any size is read.
  if (!in || !std::equal(signature, signature + 8, head) || std::string(head + 12, head + 16) != "IHDR") return {};
  // PNG stores its numbers with the high byte first: 00 00 03 C0 is 3 * 256 + 192 = 960.
  auto word = [&](int at) {
    return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 | std::uint32_t(head[at + 2]) << 8 |
           head[at + 3];
  };
  return {word(16), word(20)};
}

TEST(Vst3Bundle, ModuleInfoSaysWhatTheFactorySays) {
  std::ifstream file(Resources() / "moduleinfo.json", std::ios::binary);
  ASSERT_TRUE(file) << (Resources() / "moduleinfo.json").string();
  json info;
  try {
    info = json::parse(file);
  } catch (const json::exception& e) {
    FAIL() << "moduleinfo.json is no JSON: " << e.what();
  }

  IPluginFactory* factory = Module().Factory();
  ASSERT_NE(factory, nullptr);
  PFactoryInfo f;
  ASSERT_EQ(factory->getFactoryInfo(&f), kResultOk);
  // Taken before the lookups below: operator[] on a non-const json object inserts a missing key as
  // null, which would make the key set look complete.
  EXPECT_EQ(Keys(info), (std::set<std::string>{"Name", "Version", "Factory Info", "Compatibility", "Classes"}));
  EXPECT_EQ(info["Name"], "Olvenna");
  EXPECT_EQ(info["Compatibility"], json::array());
  const json& fi = info["Factory Info"];
  EXPECT_EQ(fi["Vendor"], f.vendor);
  EXPECT_EQ(fi["URL"], f.url);
  EXPECT_EQ(fi["E-Mail"], f.email);
  // Compared as a whole object, so an extra or missing flag fails as well as a wrong value.
  EXPECT_EQ(fi["Flags"],
            (json{{"Unicode", (f.flags & PFactoryInfo::kUnicode) != 0},
                  {"Classes Discardable", (f.flags & PFactoryInfo::kClassesDiscardable) != 0},
                  {"Component Non Discardable", (f.flags & PFactoryInfo::kComponentNonDiscardable) != 0}}));

  IPluginFactory2* factory2 = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)), kResultOk);
  // An ASSERT, because the loop indexes the array by the factory's class number: both must have
  // the same length and order.
  ASSERT_EQ(info["Classes"].size(), std::size_t(factory->countClasses()));
  for (int32 i = 0; i < factory->countClasses(); ++i) {
    PClassInfo2 c;
    ASSERT_EQ(factory2->getClassInfo2(i, &c), kResultOk);
    const json& entry = info["Classes"][std::size_t(i)];
    EXPECT_EQ(Keys(entry), (std::set<std::string>{"CID", "Category", "Name", "Vendor", "Version", "SDKVersion",
                                                  "Sub Categories", "Class Flags", "Cardinality", "Snapshots"}));
    EXPECT_EQ(entry["CID"], Hex(c.cid));
    EXPECT_EQ(entry["Category"], c.category);
    EXPECT_EQ(entry["Name"], c.name);
    EXPECT_EQ(entry["Vendor"], c.vendor);
    EXPECT_EQ(entry["Version"], c.version);
    EXPECT_EQ(entry["SDKVersion"], c.sdkVersion);
    // The factory gives the sub categories as one string with bars between them, the JSON as an
    // array: ["A", "B"] has to join to "A|B", in that order.
    std::string joined;
    for (const json& sub : entry["Sub Categories"]) joined += (joined.empty() ? "" : "|") + sub.get<std::string>();
    EXPECT_EQ(joined, c.subCategories);
    EXPECT_EQ(entry["Class Flags"], c.classFlags);
    EXPECT_EQ(entry["Cardinality"], c.cardinality);
    // The file has one version at its top level; it is held against the first class.
    if (i == 0) {
      EXPECT_EQ(info["Version"], c.version);
    }

    // The editor at scales 1 and 2, named by the class ID as hosts look
    // for them.
    const std::string cid = Hex(c.cid);
    const json want = json::array({{{"Scale Factor", 1.0}, {"Path", "Snapshots/" + cid + "_snapshot.png"}},
                                   {{"Scale Factor", 2.0}, {"Path", "Snapshots/" + cid + "_snapshot_2.0x.png"}}});
    EXPECT_EQ(entry["Snapshots"], want);
    for (const json& snapshot : entry["Snapshots"]) {
      // The editor measures 960 x 600 at scale 1, so the second picture must be 1920 x 1200. A
      // picture that is absent or no PNG gives {0, 0} and fails here.
      const auto scale = snapshot["Scale Factor"].get<double>();
      EXPECT_EQ(PngSize(Resources() / snapshot["Path"].get<std::string>()),
                std::make_pair(std::uint32_t(960 * scale), std::uint32_t(600 * scale)))
          << snapshot["Path"];
    }
  }
  factory2->release();
}

}  // namespace
}  // namespace olvenna::test
