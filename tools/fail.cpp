#include <cstdio>

#include "tools/commands.h"

namespace olvenna::cli {

int Fail(const std::string& message) {
  std::fprintf(stderr, "olvenna: %s\n", message.c_str());
  return 1;
}

}  // namespace olvenna::cli
