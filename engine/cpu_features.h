#pragma once
// The one place that knows which SIMD kernels this CPU runs. The program is
// built for x86-64 with SSE4.1; kernels for wider units carry one of the
// target attributes below and are called only where the matching probe says
// the CPU has them. Both probes are read once, when the module loads.

#define OLVENNA_TARGET_AVX2 __attribute__((target("avx2")))
#define OLVENNA_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))

namespace olvenna {

// [any-thread] A stored flag (tags: framework/thread_contract.h).
bool CpuHasAvx2();
bool CpuHasAvx2Fma();

}  // namespace olvenna
