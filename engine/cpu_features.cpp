#include "engine/cpu_features.h"

namespace olvenna {
namespace {

// __builtin_cpu_init first: a module's static initialisers may run before
// the runtime's own probe has (documented for GCC, seen with Windows DLLs).
bool ProbeAvx2Fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
}

const bool kHasAvx2Fma = ProbeAvx2Fma();

}  // namespace

SimdPath ResolveSimd(SimdPath wanted) {
  return wanted != SimdPath::kSse && kHasAvx2Fma ? SimdPath::kAvx2 : SimdPath::kSse;
}

}  // namespace olvenna
