#include "synth/gauss_volume.h"

#include <immintrin.h>
#include <math.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "engine/cpu_features.h"

namespace olvenna {

RoomAxis MakeRoomAxis(const VoomImage& image) {
  RoomAxis axis;
  axis.size = std::max(1, static_cast<int>(image.size));
  const float half = static_cast<float>(axis.size) * 0.5f;
  axis.depth = static_cast<int>(std::max(0.0f, std::min(image.depth, half)));
  axis.reflection = std::max(0.0f, std::min(image.gain / 100.0f, 0.99f));
  return axis;
}

int RoomRadius(const std::vector<RoomAxis>& axes, float rangeDb) {
  // Float on purpose (see MakeVoomImage): several factory rooms lie within a
  // rounding step of the next whole metre.
  const float lnRange = logf(powf(10.0f, rangeDb / -20.0f));
  int radius = 1;
  for (const RoomAxis& axis : axes) {
    const float metres = ceilf(lnRange / logf(axis.reflection) * static_cast<float>(axis.size));
    // Compare before converting so that an out-of-range value cannot overflow int.
    const int r = metres >= static_cast<float>(kMaxRoomRadius) ? kMaxRoomRadius
                  : metres > 1.0f                              ? static_cast<int>(metres)
                                                               : 1;
    radius = std::max(radius, r);
  }
  return std::min(radius, kMaxRoomRadius);
}

// ---------------------------------------------------------------------------
// Shifted accumulation: the hot loop of the room model. Destination blocks
// stay in cache while every pass that reaches them runs over them, and up to
// eight passes share one load and store of the destination. Each element still
// receives its terms one at a time in pass order, as separate multiply and add
// (no fused multiply-add), so all paths agree bit for bit with the plain loop.

namespace {

constexpr int kBlock = 65536;  // destination floats per cache block (256 KB, in L2)
constexpr int kGroup = 8;      // passes sharing one destination load/store

// One element, terms in pass order; scalar SSE so that no compiler setting can
// contract the multiply and add.
template <int G>
inline void AddOne(float* dst, const float* const* src, const float* w, int s) {
  __m128 acc = _mm_load_ss(dst + s);
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) acc = _mm_add_ss(acc, _mm_mul_ss(_mm_set_ss(w[g]), _mm_load_ss(src[g] + s)));
  _mm_store_ss(dst + s, acc);
}

// dst[s] += Σ_g w[g]·src[g][s] for s in [0, n). With `overrun`, the last
// partial vector is written in full (the caller owns the spare entries).
template <int G>
void RunSse(float* dst, const float* const* src, const float* w, int n, bool overrun) {
  int s = 0;
  for (; s < n && (reinterpret_cast<uintptr_t>(dst + s) & 15) != 0; ++s) AddOne<G>(dst, src, w, s);
  __m128 wv[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) wv[g] = _mm_set1_ps(w[g]);
  const int vectorEnd = overrun ? n : s + (n - s) / 4 * 4;
  for (; s < vectorEnd; s += 4) {
    __m128 acc = _mm_load_ps(dst + s);
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) acc = _mm_add_ps(acc, _mm_mul_ps(wv[g], _mm_loadu_ps(src[g] + s)));
    _mm_store_ps(dst + s, acc);
  }
  for (; s < n; ++s) AddOne<G>(dst, src, w, s);
}

template <int G>
OLVENNA_TARGET_AVX2 void RunAvx2(float* dst, const float* const* src, const float* w, int n, bool overrun) {
  int s = 0;
  for (; s < n && (reinterpret_cast<uintptr_t>(dst + s) & 31) != 0; ++s) AddOne<G>(dst, src, w, s);
  __m256 wv[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) wv[g] = _mm256_set1_ps(w[g]);
  const int vectorEnd = overrun ? n : s + (n - s) / 8 * 8;
  for (; s < vectorEnd; s += 8) {
    __m256 acc = _mm256_load_ps(dst + s);
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) acc = _mm256_add_ps(acc, _mm256_mul_ps(wv[g], _mm256_loadu_ps(src[g] + s)));
    _mm256_store_ps(dst + s, acc);
  }
  for (; s < n; ++s) AddOne<G>(dst, src, w, s);
}

struct Pass {
  int shift;
  float weight;
};

using RunFn = void (*)(float*, const float* const*, const float*, int, bool);

struct Kernels {
  RunFn run[kGroup + 1];
};

constexpr Kernels kSse = {
    {nullptr, RunSse<1>, RunSse<2>, RunSse<3>, RunSse<4>, RunSse<5>, RunSse<6>, RunSse<7>, RunSse<8>}};
constexpr Kernels kAvx2 = {
    {nullptr, RunAvx2<1>, RunAvx2<2>, RunAvx2<3>, RunAvx2<4>, RunAvx2<5>, RunAvx2<6>, RunAvx2<7>, RunAvx2<8>}};

// Runs up to kGroup passes (in order) over the block [blockBegin, blockEnd).
// Below the latest start the passes run one by one, from it on together.
void RunGroup(const Kernels& k, float* dst, const float* src, const Pass* passes, int count, int blockBegin,
              int blockEnd, bool overrun) {
  int begin[kGroup];
  int together = blockBegin;
  for (int g = 0; g < count; ++g) {
    begin[g] = std::max(passes[g].shift, blockBegin);
    together = std::max(together, begin[g]);
  }
  for (int g = 0; g < count; ++g) {
    if (begin[g] >= together) continue;
    const float* from = src + (begin[g] - passes[g].shift);
    k.run[1](dst + begin[g], &from, &passes[g].weight, together - begin[g], false);
  }
  if (together >= blockEnd) return;
  const float* from[kGroup];
  float w[kGroup];
  for (int g = 0; g < count; ++g) {
    from[g] = src + (together - passes[g].shift);
    w[g] = passes[g].weight;
  }
  k.run[count](dst + together, from, w, blockEnd - together, overrun);
}

}  // namespace

int SynthesisThreads() {
  static const int threads = std::thread::hardware_concurrency() > 1 ? 2 : 1;
  return threads;
}

void AccumulateShifted(float* dst, const float* src, int end, const int* shifts, const float* weights, int count,
                       SimdPath path, int threads) {
  const Kernels& kernels = *PickKernel(path, &kSse, &kAvx2);

  std::vector<Pass> passes;
  passes.reserve(size_t(std::max(count, 0)));
  for (int k = 0; k < count; ++k)
    if (weights[k] != 0.0f && shifts[k] >= 0 && shifts[k] < end) passes.push_back({shifts[k], weights[k]});

  // Blocks are independent; the last ones receive the most passes, so they
  // are handed out first, one at a time, to whichever thread is free.
  const int blocks = end <= 0 ? 0 : (end - 1) / kBlock + 1;
  std::atomic<int> remaining(blocks);
  auto work = [&] {
    Pass group[kGroup];
    for (int b; (b = remaining.fetch_sub(1, std::memory_order_relaxed) - 1) >= 0;) {
      const int blockBegin = b * kBlock;
      const int blockEnd = std::min(blockBegin + kBlock, end);
      const bool overrun = blockEnd == end;
      int filled = 0;
      for (const Pass& pass : passes) {
        if (pass.shift >= blockEnd) continue;
        group[filled++] = pass;
        if (filled == kGroup) {
          RunGroup(kernels, dst, src, group, filled, blockBegin, blockEnd, overrun);
          filled = 0;
        }
      }
      if (filled > 0) RunGroup(kernels, dst, src, group, filled, blockBegin, blockEnd, overrun);
    }
  };
  std::thread helper;
  if (threads > 1 && blocks > 1) {
    try {
      helper = std::thread(work);
    } catch (const std::system_error&) {
      // No second thread: this one takes every block.
    }
  }
  work();
  if (helper.joinable()) helper.join();
}

// ---------------------------------------------------------------------------

void GaussVolume::Clear() {
  mMethod = 0;
  mK = mR = mR2 = 0;
  AlignedVector<AlignedVector<float>>().swap(mTables);
  AlignedVector<AlignedVector<float>>().swap(mPowers);
  mSizes.clear();
  mOffsets.clear();
  mReflections.clear();
}

void GaussVolume::Build(const std::vector<RoomAxis>& axes, int radius, RoomTables keep) {
  Clear();  // drop the old tables before the new ones are allocated
  mMethod = kAxisAccumulation;
  mK = static_cast<int>(axes.size());
  mR = radius;
  mR2 = radius * radius;
  mTables.resize(size_t(mK));
  const size_t entries = size_t(mR2) + 1 + kTableSpare;
  mPowers.resize(size_t(mK));
  for (int j = 0; j < mK; ++j) {
    const RoomAxis& axis = axes[size_t(j)];
    mSizes.push_back(axis.size);
    mOffsets.push_back(std::min(std::abs(axis.depth), axis.size / 2));
    mReflections.push_back(axis.reflection);
    BuildPowers(j);
  }
  if (mK == 0) return;
  mTables[0].assign(entries, 0.0f);
  BuildFirstAxis();
  for (int j = 1; j < mK; ++j) {
    mTables[size_t(j)].assign(entries, 0.0f);
    AccumulateAxis(j);
    if (keep == RoomTables::kVolumeOnly) AlignedVector<float>().swap(mTables[size_t(j) - 1]);
  }
}

size_t GaussVolume::Bytes() const {
  size_t bytes = 0;
  for (const auto& t : mTables) bytes += t.capacity() * sizeof(float);
  return bytes;
}

// P[l] = ρ^l, long enough for every lattice index |k| + 1 within the radius;
// negligible powers are zero so that their passes are skipped.
void GaussVolume::BuildPowers(int j) {
  const int a = mSizes[size_t(j)];
  const int o = mOffsets[size_t(j)];
  const float rho = mReflections[size_t(j)];
  const int m = static_cast<int>(ceilf(static_cast<float>(std::abs(o) + mR) / static_cast<float>(a)) + 2.0);
  AlignedVector<float>& p = mPowers[size_t(j)];
  p.resize(size_t(m) + 1);
  for (int l = 0; l <= m; ++l) {
    const float v = l == 2 ? rho * rho : powf(rho, static_cast<float>(l));
    p[size_t(l)] = v < 1e-6 ? 0.0f : v;
  }
}

// One axis in closed form: Σ ρ^|k| over the lattice positions |k·a + o| ≤ i,
// written to every squared distance s with i² ≤ s < (i + 1)².
void GaussVolume::BuildFirstAxis() {
  const int a = mSizes[0];
  const int o = mOffsets[0];
  const float rho = mReflections[0];
  const AlignedVector<float>& p = mPowers[0];
  float* table = mTables[0].data();
  for (int i = 0; i <= mR; ++i) {
    float count;
    if (o == 0) {
      const float tail = 1.0f - p[size_t(i / a + 1)];
      count = (tail + tail) / (1.0f - rho) - 1.0f;
    } else {
      const int lo = static_cast<int>(ceilf(static_cast<float>(-(o + i)) / static_cast<float>(a)));
      const int hi = static_cast<int>(floorf(static_cast<float>(i - o) / static_cast<float>(a)));
      count = lo > hi ? 0.0f
                      : (1.0f - p[size_t(std::abs(hi) + 1)]) / (1.0f - rho) +
                            (1.0f - p[size_t(std::abs(lo) + 1)]) / (1.0f - rho) - 1.0f;
    }
    const int end = i < mR ? (i + 1) * (i + 1) : mR2 + 1;
    std::fill(table + i * i, table + end, count);
  }
}

// Convolves the previous table with this axis's weighted squared positions.
void GaussVolume::AccumulateAxis(int j) {
  const int a = mSizes[size_t(j)];
  const int o = mOffsets[size_t(j)];
  const AlignedVector<float>& p = mPowers[size_t(j)];
  const float* prev = mTables[size_t(j) - 1].data();
  float* table = mTables[size_t(j)].data();

  std::vector<int> shifts;
  std::vector<float> weights;
  if (o > 0) {
    const int kLo = static_cast<int>(ceilf(static_cast<float>(-mR - o) / static_cast<float>(a)));
    const int kHi = static_cast<int>(floorf(static_cast<float>(mR - o) / static_cast<float>(a)));
    for (int k = kLo; k <= kHi; ++k) {
      const int position = k * a + o;
      shifts.push_back(position * position);
      weights.push_back(p[size_t(std::abs(k))]);
    }
  } else {
    // Positions k > 0 only; the mirror positions −k and the origin follow.
    for (int k = 1; k * a <= mR - mR % a; ++k) {
      shifts.push_back(k * a * k * a);
      weights.push_back(p[size_t(k)]);
    }
  }
  AccumulateShifted(table, prev, mR2 + 1, shifts.data(), weights.data(), static_cast<int>(shifts.size()),
                    SimdPath::kAuto, SynthesisThreads());
  if (o == 0)
    for (int s = 0; s <= mR2; ++s) table[s] = 2.0f * table[s] + prev[s];
}

}  // namespace olvenna
