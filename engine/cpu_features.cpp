#include "engine/cpu_features.h"

namespace olvenna {
namespace {

struct Probe {
  bool avx2;
  bool fma;
};

// __builtin_cpu_init first: a module's static initialisers may run before
// the runtime's own probe has (documented for GCC, seen with Windows DLLs).
Probe ProbeCpu() {
  __builtin_cpu_init();
  return {__builtin_cpu_supports("avx2") != 0, __builtin_cpu_supports("fma") != 0};
}

const Probe kCpu = ProbeCpu();

}  // namespace

bool CpuHasAvx2() { return kCpu.avx2; }
bool CpuHasAvx2Fma() { return kCpu.avx2 && kCpu.fma; }

}  // namespace olvenna
