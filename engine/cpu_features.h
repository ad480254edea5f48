#pragma once
// The one place that knows which SIMD kernels this CPU runs, and the one
// dispatch every kernel family goes through. The program is built for x86-64
// with SSE4.1; a family's wider kernels carry one of the target attributes
// below and run only where PickKernel chooses them: the spectral products
// (engine/complex_kernels, engine/split_spectra), the decay's passes and
// powers (synth/decay_direct, synth/decay_powers) and the room tables
// (synth/gauss_volume). The probe is read once, when the module loads.

// The room tables' kernels multiply and add apart (the same bits on every
// path), so they are built without FMA, which the compiler may fuse into.
#define OLVENNA_TARGET_AVX2 __attribute__((target("avx2")))
#define OLVENNA_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))

namespace olvenna {

// The kernels a call runs. kAuto: the widest this CPU has. kSse and kAvx2
// pin a path, so that tests compare the paths on any machine; kAvx2 (8-wide
// kernels, AVX2 and FMA both) falls back to kSse where the CPU lacks it.
enum class SimdPath { kAuto, kSse, kAvx2 };

// [any-thread] (tags: framework/thread_contract.h) The path that `wanted`
// comes to on this CPU: kSse or kAvx2, never kAuto.
SimdPath ResolveSimd(SimdPath wanted = SimdPath::kAuto);

// [any-thread] The kernel of the path `wanted` comes to: `avx2` or `sse`,
// two functions of the same signature.
template <typename Kernel>
Kernel PickKernel(SimdPath wanted, Kernel sse, Kernel avx2) {
  return ResolveSimd(wanted) == SimdPath::kAvx2 ? avx2 : sse;
}

}  // namespace olvenna
