// Writes a VST3 bundle's Contents/Resources/moduleinfo.json from the built
// module's factory, at build time; the snapshots listed are the pictures
// found in Resources/Snapshots, named as the bundle conventions name them:
// <CID>_snapshot.png at scale 1, <CID>_snapshot_<S>x.png at scale S.
//   olvenna_vst3_moduleinfo MODULE RESOURCES_DIR   writes RESOURCES_DIR/moduleinfo.json
//   olvenna_vst3_moduleinfo --class-ids MODULE     prints the IDs of its audio classes, one a line

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "vst3/moduleinfo/module_info_json.h"
#include "vst3/moduleinfo/module_library.h"

namespace fs = std::filesystem;
using namespace olvenna;

namespace {

std::vector<ModuleSnapshot> FindSnapshots(const fs::path& resources) {
  std::vector<ModuleSnapshot> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(resources / "Snapshots", error)) {
    const std::string name = entry.path().filename().string();
    const std::size_t mark = name.find("_snapshot");
    if (mark != 32 || entry.path().extension() != ".png") continue;
    const std::string rest = name.substr(mark + 9, name.size() - mark - 9 - 4);  // "" or "_2.0x"
    double scale = 1.0;
    if (!rest.empty()) {
      char* end = nullptr;
      scale = std::strtod(rest.c_str() + 1, &end);
      if (rest[0] != '_' || *end != 'x' || end[1] != '\0' || !(scale > 0)) continue;
    }
    found.push_back({name.substr(0, 32), scale, "Snapshots/" + name});
  }
  return found;
}

int Fail(const std::string& message) {
  std::cerr << "olvenna_vst3_moduleinfo: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool listIds = argc == 3 && std::string(argv[1]) == "--class-ids";
  if (argc != 3) {
    return Fail("usage: olvenna_vst3_moduleinfo MODULE RESOURCES_DIR | --class-ids MODULE");
  }
  const fs::path modulePath = listIds ? argv[2] : argv[1];
  std::string error;
  auto module = ModuleLibrary::Open(modulePath.string(), error);
  if (!module) return Fail(error);

  if (listIds) {
    Steinberg::PClassInfo info{};
    for (Steinberg::int32 i = 0; i < module->Factory().countClasses(); ++i) {
      if (module->Factory().getClassInfo(i, &info) == Steinberg::kResultOk &&
          std::string(info.category) == kVstAudioEffectClass) {
        std::cout << ClassIdText(info.cid) << "\n";
      }
    }
    return 0;
  }

  const fs::path resources = argv[2];
  // The bundle's name: Contents/<architecture>/<module> below <name>.vst3.
  const std::string name = modulePath.parent_path().parent_path().parent_path().stem().string();
  const std::string json = ModuleInfoJson(module->Factory(), name, FindSnapshots(resources));
  std::error_code made;
  fs::create_directories(resources, made);
  const fs::path out = resources / "moduleinfo.json";
  std::ofstream file(out, std::ios::binary);
  file << json;
  file.close();
  if (!file) return Fail("could not write " + out.string() + ": check that the folder is writable");
  return 0;
}
