// The program that writes a bundle's Turtle at build time, linked with the
// plug-in the bundle's module is built from:
//   lv2_turtle BUNDLE_DIR

#include <cstdio>
#include <exception>

#include "framework/lv2/lv2_class_description.h"
#include "framework/lv2/lv2_descriptors.h"
#include "framework/lv2/lv2_turtle.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BUNDLE_DIR (an existing folder; its Turtle files are replaced)\n", argv[0]);
    return 2;
  }
  try {
    const olvenna::Lv2ClassDescription& d = olvenna::Lv2PluginClass();
    const auto plug = olvenna::ConstructLv2Plug(d);
    olvenna::WriteLv2Turtle(d, olvenna::MakeLv2Turtle(d, *plug), argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
