#include "engine/decay_filter.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <type_traits>

#include "engine/fft_plan.h"
#include "engine/spectral.h"

namespace olvenna {

// Every knob of the computation, so that tests can pin each path and compare
// it with the others; ApplyDecay uses the measured defaults. directMaxLength:
// blocks up to this length run pass by pass; threads: a second thread takes
// independent work; avx2: the 8-wide kernels, where the CPU has them.
void ApplyDecayWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                         int directMaxLength, bool threads, bool avx2);

// How the routine gets the result of the definition:
//
// After the first q passes, every index j ≥ q holds (h_q ⊗ x)[j], where
// h_q = (a + b·z⁻¹)^q: below q the frozen samples cut the filter off, above
// it each pass is a plain multiplication by a + b·z⁻¹. Hence y[T..2T) is
// part of the convolution h_T ⊗ x, and y[0..T) are the samples frozen by the
// T passes, F_T(x). These split in halves (m passes over u[0..m), e = m/2):
//   F_m(u)[0..e) = F_e(u[0..e)), as a frozen sample never looks ahead;
//   F_m(u)[e..m) = F_e((h_e ⊗ u)[e..m)), the last e passes applied to the
//                  state at indices e..m after the first e.
// That state is the middle of a convolution of m samples with e + 1 taps,
// which the circular convolution of length m holds unwrapped: one forward and
// one inverse transform per block, with the spectrum of h_e at length m
// precomputed per level. It does not depend on the first half, so a helper
// thread may compute it meanwhile. At the top, y[T..2T) = (h_e ⊗ z)[T..2T)
// with z = h_e ⊗ x takes three more transforms of length T, which the helper
// runs while the calling thread starts on the first half.

namespace {

// Blocks up to this length run pass by pass (fused, below). Measured on the
// target machine: a transform pair of 64 to 512 points costs 1 to 2.4 µs,
// about what the fused passes take for a block of 128 to 256 frozen samples;
// 128 was as fast as 256 and leaves less rounding to accumulate.
constexpr int kDirectMaxLength = 128;
// Passes fused into one sweep of the direct blocks.
constexpr int kFusedPasses = 8;
// A second thread pays off once its share outweighs starting it and handing
// it work; shorter tasks cost more to hand over than to run.
constexpr int kThreadMinLength = 16384;
constexpr int kForkMinLength = 4096;

const bool kHaveAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

// The decaying high frequencies fall far below the smallest normal float in
// long responses (120 dB/s over 20 s), and arithmetic on denormals is many
// times slower: the whole call (25 % of it at T = 2^20) went into them.
// Flushing them to zero moves results by less than 1e-38, far below their
// rounding.
class FlushDenormals {
 public:
  FlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040u); }  // FTZ | DAZ
  ~FlushDenormals() { _mm_setcsr(mSaved); }
  FlushDenormals(const FlushDenormals&) = delete;
  FlushDenormals& operator=(const FlushDenormals&) = delete;

 private:
  unsigned mSaved;
};

// ---------------------------------------------------------------------------
// A helper thread for one call. The caller hands it one task at a time, and
// only when it is idle; otherwise the caller runs the task itself. Tasks only
// write memory that nothing else touches until they are waited for, and
// compute the same arithmetic wherever they run, so which thread runs a task
// never changes a result.

class ForkHelper {
 public:
  struct Task {
    void (*run)(void*) = nullptr;
    void* arg = nullptr;
    bool handedOver = false;
    bool done = false;
    std::exception_ptr error;
  };

  ForkHelper() : mThread([this] { Loop(); }) {}
  ~ForkHelper() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mStop = true;
    }
    mWake.notify_all();
    mThread.join();
  }
  ForkHelper(const ForkHelper&) = delete;
  ForkHelper& operator=(const ForkHelper&) = delete;

  // Starts `task` on the helper when it is idle, else runs it right here.
  void Start(Task& task) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      if (mPending == nullptr && !mBusy) {
        task.handedOver = true;
        mPending = &task;
      }
    }
    if (task.handedOver)
      mWake.notify_all();
    else
      task.run(task.arg);
  }

  // Returns once `task` has finished; rethrows what it threw on the helper.
  void Wait(Task& task) {
    if (!task.handedOver) return;
    std::unique_lock<std::mutex> lock(mMutex);
    mWake.wait(lock, [&] { return task.done; });
    if (task.error) std::rethrow_exception(task.error);
  }

 private:
  void Loop() {
    const FlushDenormals flush;
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWake.wait(lock, [&] { return mStop || mPending != nullptr; });
      if (mPending == nullptr) return;
      Task* task = mPending;
      mPending = nullptr;
      mBusy = true;
      lock.unlock();
      try {
        task->run(task->arg);
      } catch (...) {
        task->error = std::current_exception();
      }
      lock.lock();
      mBusy = false;
      task->done = true;
      mWake.notify_all();
    }
  }

  std::mutex mMutex;
  std::condition_variable mWake;
  Task* mPending = nullptr;
  bool mBusy = false;
  bool mStop = false;
  std::thread mThread;  // last: starts once everything above exists
};

// Runs `f` on the helper (when there is one and it is idle) and `g` here, and
// returns when both are done.
template <typename F, typename G>
void RunBoth(ForkHelper* helper, F&& f, G&& g) {
  if (!helper) {
    f();
    g();
    return;
  }
  using Fn = std::remove_reference_t<F>;
  ForkHelper::Task task;
  task.run = [](void* p) { (*static_cast<Fn*>(p))(); };
  task.arg = &f;
  helper->Start(task);
  try {
    g();
  } catch (...) {
    helper->Wait(task);
    throw;
  }
  helper->Wait(task);
}

// A flag that one thread raises once and another waits for, carrying whether
// the work before it succeeded.
class Signal {
 public:
  void Set(bool ok) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mRaised = true;
      mOk = ok;
    }
    mWake.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mMutex);
    mWake.wait(lock, [&] { return mRaised; });
    return mOk;
  }

 private:
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mRaised = false;
  bool mOk = false;
};

// ---------------------------------------------------------------------------
// Filter powers. Level d has length L = T >> d and needs, for each of its
// bins k, z^(L/2) with z = a + b·e^(−2πik/L), which is the value at bin k·2^d
// of level 0. Squaring level 0's values step by step passes through every one
// of these powers: after p squarings bin K holds z^(2^p), which level
// lg T − 1 − p takes when K is a multiple of its stride 2^d. So one chain of
// squarings per bin of level 0 serves every level.

// cos and sin of 2πK/L for K in [0, L/2], from one octant of the circle.
class HalfCircle {
 public:
  explicit HalfCircle(int length) : mLength(length), mEighth(std::max(1, length / 8)) {
    mCos.resize(size_t(mEighth) + 1);
    mSin.resize(size_t(mEighth) + 1);
    for (int k = 0; k <= mEighth; ++k) {
      const double angle = 2.0 * std::numbers::pi * k / length;
      mCos[size_t(k)] = std::cos(angle);
      mSin[size_t(k)] = std::sin(angle);
    }
  }
  void At(int k, double& c, double& s) const {
    if (mLength < 8) {
      const double angle = 2.0 * std::numbers::pi * k / mLength;
      c = std::cos(angle);
      s = std::sin(angle);
      return;
    }
    const int quarter = mLength / 4;
    const bool mirrored = k > quarter;  // beyond π/2: use π − angle
    const int q = mirrored ? mLength / 2 - k : k;
    if (q <= mEighth) {
      c = mCos[size_t(q)];
      s = mSin[size_t(q)];
    } else {  // π/2 − angle lies in the first octant
      c = mSin[size_t(quarter - q)];
      s = mCos[size_t(quarter - q)];
    }
    if (mirrored) c = -c;
  }

 private:
  int mLength;
  int mEighth;
  AlignedVector<double> mCos, mSin;
};

struct PowerTargets {
  int log2Length;         // lg T
  int levels;             // d = 0 … levels − 1
  Complex* const* power;  // per level, (T >> d)/2 + 1 bins
  const double* scale;    // per level, 1/(T >> d), folded into the spectrum
};

void PowersScalar(const PowerTargets& to, const HalfCircle& circle, double a, double b, int begin, int end) {
  const int firstStored = to.log2Length - to.levels;
  for (int bin = begin; bin < end; ++bin) {
    double c, s;
    circle.At(bin, c, s);
    double re = a + b * c, im = -b * s;
    for (int p = 0; p < to.log2Length; ++p) {
      const int d = to.log2Length - 1 - p;
      if (p >= firstStored && (bin & ((1 << d) - 1)) == 0) {
        const double scale = to.scale[d];
        to.power[d][bin >> d] = Complex(static_cast<float>(re * scale), static_cast<float>(im * scale));
      }
      const double r2 = re * re - im * im;
      im = 2.0 * re * im;
      re = r2;
    }
  }
}

// Stores four bins (bin … bin + 3, bin a multiple of 4) where level d wants them.
__attribute__((target("avx2,fma"))) inline void StorePowers4(const PowerTargets& to, int d, int bin, __m256d re,
                                                             __m256d im) {
  if ((bin & ((1 << d) - 1)) != 0) return;
  const __m256d scale = _mm256_set1_pd(to.scale[d]);
  const __m128 fr = _mm256_cvtpd_ps(_mm256_mul_pd(re, scale));
  const __m128 fi = _mm256_cvtpd_ps(_mm256_mul_pd(im, scale));
  float* out = reinterpret_cast<float*>(to.power[d] + (bin >> d));
  const __m128 lo = _mm_unpacklo_ps(fr, fi), hi = _mm_unpackhi_ps(fr, fi);
  if (d == 0) {  // all four bins
    _mm_storeu_ps(out, lo);
    _mm_storeu_ps(out + 4, hi);
  } else if (d == 1) {  // bins 0 and 2
    _mm_storeu_ps(out, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(1, 0, 1, 0)));
  } else {  // bin 0
    _mm_storel_pi(reinterpret_cast<__m64*>(out), lo);
  }
}

__attribute__((target("avx2,fma"))) inline void Square(__m256d& re, __m256d& im) {
  const __m256d r2 = _mm256_fmsub_pd(re, re, _mm256_mul_pd(im, im));
  im = _mm256_mul_pd(_mm256_add_pd(re, re), im);
  re = r2;
}

__attribute__((target("avx2,fma"))) inline void StartChain(const HalfCircle& circle, double a, double b, int bin,
                                                           __m256d& re, __m256d& im) {
  alignas(32) double r[4], i[4];
  for (int l = 0; l < 4; ++l) {
    double c, s;
    circle.At(bin + l, c, s);
    r[l] = a + b * c;
    i[l] = -b * s;
  }
  re = _mm256_load_pd(r);
  im = _mm256_load_pd(i);
}

// Three chains of four bins side by side: a squaring waits for the one
// before, so a single chain would leave the multipliers idle.
__attribute__((target("avx2,fma"))) void PowersAvx2(const PowerTargets& to, const HalfCircle& circle, double a,
                                                    double b, int begin, int end) {
  const int firstStored = to.log2Length - to.levels;
  int bin = begin;
  for (; bin % 4 != 0 && bin < end; ++bin) PowersScalar(to, circle, a, b, bin, bin + 1);
  for (; bin + 12 <= end; bin += 12) {
    __m256d r0, i0, r1, i1, r2, i2;
    StartChain(circle, a, b, bin, r0, i0);
    StartChain(circle, a, b, bin + 4, r1, i1);
    StartChain(circle, a, b, bin + 8, r2, i2);
    for (int p = 0; p < to.log2Length; ++p) {
      if (p >= firstStored) {
        const int d = to.log2Length - 1 - p;
        StorePowers4(to, d, bin, r0, i0);
        StorePowers4(to, d, bin + 4, r1, i1);
        StorePowers4(to, d, bin + 8, r2, i2);
      }
      Square(r0, i0);
      Square(r1, i1);
      Square(r2, i2);
    }
  }
  PowersScalar(to, circle, a, b, bin, end);
}

// ---------------------------------------------------------------------------
// Per level d (length L = T >> d, for the blocks of that length): the plan
// and the spectrum of (a + b·z⁻¹)^(L/2) at length L, divided by L so that the
// unscaled inverse transform yields the filtered signal. Built once per call
// and freed when the call ends, also when it ends by throwing (hence Allocate
// outside the constructor, so that the destructor always runs).
class DecayLevels {
 public:
  DecayLevels() = default;
  void Allocate(int length, int directMax) {
    mLength = length;
    for (int m = length; m > directMax; m /= 2) {
      mPlans.push_back(nullptr);
      mPowers.push_back(nullptr);
      mPowers.back() = new Spectrum(static_cast<size_t>(m / 2 + 1));
    }
  }
  ~DecayLevels() {
    for (FFTPlan* plan : mPlans) {
      if (!plan) continue;
      plan->Release();
      delete plan;
    }
    for (Spectrum* power : mPowers) delete power;
  }
  DecayLevels(const DecayLevels&) = delete;
  DecayLevels& operator=(const DecayLevels&) = delete;

  int Count() const { return static_cast<int>(mPlans.size()); }
  void BuildPlan(int level) {
    FFTPlan*& plan = mPlans[static_cast<size_t>(level)];
    plan = new FFTPlan();
    plan->Init(mLength >> level);
  }

  // Raising to a power multiplies the relative error of a bin by the
  // exponent. Float bins (a + b alone rounds by half an ulp) left errors of
  // 1e-3 of the signal at T = 131072 where the filter barely decays, and the
  // exponent reaches 2^19 for the longest inputs, so the bins are evaluated
  // and squared in double and only the result is rounded.
  void BuildPowers(float a, float b, bool avx2) {
    int log2Length = 0;
    while ((1 << log2Length) < mLength) ++log2Length;
    AlignedVector<Complex*> targets;
    AlignedVector<double> scales;
    for (size_t d = 0; d < mPowers.size(); ++d) {
      targets.push_back(mPowers[d]->data());
      scales.push_back(1.0 / double(mLength >> d));
    }
    const PowerTargets to{log2Length, Count(), targets.data(), scales.data()};
    const HalfCircle circle(mLength);
    if (avx2)
      PowersAvx2(to, circle, a, b, 0, mLength / 2 + 1);
    else
      PowersScalar(to, circle, a, b, 0, mLength / 2 + 1);
  }

  FFTPlan& Plan(int level) { return *mPlans[static_cast<size_t>(level)]; }
  const Complex* Power(int level) const { return mPowers[static_cast<size_t>(level)]->data(); }

 private:
  int mLength = 0;
  AlignedVector<FFTPlan*> mPlans;
  AlignedVector<Spectrum*> mPowers;
};

// ---------------------------------------------------------------------------
// Direct blocks. Eight passes starting at index i act on everything from
// i + 8 on as the 9-tap filter h_8, and freeze indices i … i + 7 at
//   v[i + q] = a · Σ_t h_q[t] · v[i + q − t],  t = 0 … q,
// both from the values before the eight passes, so that a block costs one
// sweep per eight passes.

struct FusedTaps {
  float bulk[kFusedPasses + 1];              // h_8
  float frozen[kFusedPasses][kFusedPasses];  // [column j][row q] = a·h_q[q − j] for q ≥ j, else 0
};

FusedTaps MakeFusedTaps(float a, float b) {
  FusedTaps taps{};
  double h[kFusedPasses + 1][kFusedPasses + 1] = {};  // h_q, in double
  h[0][0] = 1.0;
  for (int q = 1; q <= kFusedPasses; ++q)
    for (int t = 0; t <= q; ++t)
      h[q][t] = (t < q ? double(a) * h[q - 1][t] : 0.0) + (t > 0 ? double(b) * h[q - 1][t - 1] : 0.0);
  for (int t = 0; t <= kFusedPasses; ++t) taps.bulk[t] = static_cast<float>(h[kFusedPasses][t]);
  for (int j = 0; j < kFusedPasses; ++j)
    for (int q = j; q < kFusedPasses; ++q) taps.frozen[j][q] = static_cast<float>(double(a) * h[q][q - j]);
  return taps;
}

// The pass procedure as defined, for blocks too short to fuse passes: m
// passes over u[0..m) into w[0..end), end = m (frozen samples only) or 2m.
void DirectPassesScalar(const float* u, int m, int end, float a, float b, float* w) {
  std::copy(u, u + m, w);
  std::fill(w + m, w + end, 0.0f);
  for (int i = 0; i < m; ++i) {
    // Descending, so every w[j - 1] read is still the value before this pass.
    for (int j = std::min(i + m, end - 1); j > i; --j) w[j] = a * w[j] + b * w[j - 1];
    w[i] = a * w[i];
  }
}

// The same for m a multiple of 8. A sweep descends so that every value it
// reads is still from before the sweep: a chunk reads up to 8 below itself,
// which only the next chunk down writes. Only indices below i + m + 8 can be
// nonzero after the sweep at i.
void DirectPassesSse(const float* u, int m, int end, const FusedTaps& taps, float* w) {
  std::copy(u, u + m, w);
  std::fill(w + m, w + end, 0.0f);
  __m128 h[kFusedPasses + 1];
  for (int t = 0; t <= kFusedPasses; ++t) h[t] = _mm_set1_ps(taps.bulk[t]);
  for (int i = 0; i < m; i += kFusedPasses) {
    const int top = std::min(i + m + kFusedPasses, end);
    for (int j = top - 4; j >= i + kFusedPasses; j -= 4) {
      __m128 acc = _mm_mul_ps(h[0], _mm_loadu_ps(w + j));
      for (int t = 1; t <= kFusedPasses; ++t) acc = _mm_add_ps(acc, _mm_mul_ps(h[t], _mm_loadu_ps(w + j - t)));
      _mm_storeu_ps(w + j, acc);
    }
    __m128 lo = _mm_mul_ps(_mm_loadu_ps(taps.frozen[0]), _mm_set1_ps(w[i]));
    __m128 hi = _mm_mul_ps(_mm_loadu_ps(taps.frozen[0] + 4), _mm_set1_ps(w[i]));
    for (int c = 1; c < kFusedPasses; ++c) {
      const __m128 v = _mm_set1_ps(w[i + c]);
      lo = _mm_add_ps(lo, _mm_mul_ps(_mm_loadu_ps(taps.frozen[c]), v));
      hi = _mm_add_ps(hi, _mm_mul_ps(_mm_loadu_ps(taps.frozen[c] + 4), v));
    }
    _mm_storeu_ps(w + i, lo);
    _mm_storeu_ps(w + i + 4, hi);
  }
}

__attribute__((target("avx2,fma"))) void DirectPassesAvx2(const float* u, int m, int end, const FusedTaps& taps,
                                                          float* w) {
  std::copy(u, u + m, w);
  std::fill(w + m, w + end, 0.0f);
  __m256 h[kFusedPasses + 1];
  for (int t = 0; t <= kFusedPasses; ++t) h[t] = _mm256_set1_ps(taps.bulk[t]);
  __m256 frozen[kFusedPasses];
  for (int c = 0; c < kFusedPasses; ++c) frozen[c] = _mm256_loadu_ps(taps.frozen[c]);
  for (int i = 0; i < m; i += kFusedPasses) {
    const int top = std::min(i + m + kFusedPasses, end);
    for (int j = top - 8; j >= i + kFusedPasses; j -= 8) {
      // Three partial sums: the chain of nine dependent multiply-adds would
      // otherwise set the pace.
      __m256 s0 = _mm256_mul_ps(h[0], _mm256_loadu_ps(w + j));
      __m256 s1 = _mm256_mul_ps(h[1], _mm256_loadu_ps(w + j - 1));
      __m256 s2 = _mm256_mul_ps(h[2], _mm256_loadu_ps(w + j - 2));
      s0 = _mm256_fmadd_ps(h[3], _mm256_loadu_ps(w + j - 3), s0);
      s1 = _mm256_fmadd_ps(h[4], _mm256_loadu_ps(w + j - 4), s1);
      s2 = _mm256_fmadd_ps(h[5], _mm256_loadu_ps(w + j - 5), s2);
      s0 = _mm256_fmadd_ps(h[6], _mm256_loadu_ps(w + j - 6), s0);
      s1 = _mm256_fmadd_ps(h[7], _mm256_loadu_ps(w + j - 7), s1);
      s2 = _mm256_fmadd_ps(h[8], _mm256_loadu_ps(w + j - 8), s2);
      _mm256_storeu_ps(w + j, _mm256_add_ps(_mm256_add_ps(s0, s1), s2));
    }
    __m256 acc = _mm256_mul_ps(frozen[0], _mm256_broadcast_ss(w + i));
    for (int c = 1; c < kFusedPasses; ++c) acc = _mm256_fmadd_ps(frozen[c], _mm256_broadcast_ss(w + i + c), acc);
    _mm256_storeu_ps(w + i, acc);
  }
}

// ---------------------------------------------------------------------------

struct DecayWork {
  float a;
  float b;
  int directMax;
  bool avx2;
  FusedTaps taps;
  DecayLevels* levels;
  ForkHelper* helper;  // null: everything on the calling thread
  // The blocks of length m keep their state (m/2 floats) from their own
  // offset on and hand the part from offset + m/2 to the blocks below.
  float* state;
};

// m passes over u[0..m) into w[0..end): end = m, the frozen samples, or 2m.
void DirectBlock(const float* u, int m, int end, const DecayWork& work, float* w) {
  if (m < kFusedPasses)
    DirectPassesScalar(u, m, end, work.a, work.b, w);
  else if (work.avx2)
    DirectPassesAvx2(u, m, end, work.taps, w);
  else
    DirectPassesSse(u, m, end, work.taps, w);
}

// Filters the plan's time buffer by the level's power, circularly, in place.
void FilterInPlace(FFTPlan& plan, const Complex* power) {
  plan.Forward();
  MultiplySpectra(plan.FreqBuffer(), power, plan.Bins());
  plan.InverseUnscaled();  // the 1/L is part of the power spectrum
}

// out[0..e) = (h_e ⊗ u)[e..m) for u[0..m), e = m/2: the middle of the
// convolution, which the circular one of length m holds unwrapped.
void MiddleOfConvolution(const float* u, FFTPlan& plan, const Complex* power, float* out) {
  const int m = plan.Length(), e = m / 2;
  std::copy(u, u + m, plan.TimeBuffer());
  FilterInPlace(plan, power);
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + m, out);
}

// out[0..e) = (h_e ⊗ u)[e..m) for u[0..e) followed by zeros.
void TailOfConvolution(const float* u, FFTPlan& plan, const Complex* power, float* out) {
  const int m = plan.Length(), e = m / 2;
  std::copy(u, u + e, plan.TimeBuffer());
  std::fill(plan.TimeBuffer() + e, plan.TimeBuffer() + m, 0.0f);
  FilterInPlace(plan, power);
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + m, out);
}

// out[0..m) = the samples frozen by m passes over u[0..m), m = T >> level.
// u is only read. The state of the second half does not depend on the first
// half's passes, so the helper may compute it meanwhile.
void FrozenBlock(const float* u, int m, int level, size_t offset, const DecayWork& work, float* out) {
  if (m <= work.directMax) {
    DirectBlock(u, m, m, work, out);
    return;
  }
  const int e = m / 2;
  float* state = work.state + offset;
  const size_t next = offset + static_cast<size_t>(e);
  RunBoth(
      m >= kForkMinLength ? work.helper : nullptr,
      [&] { MiddleOfConvolution(u, work.levels->Plan(level), work.levels->Power(level), state); },
      [&] { FrozenBlock(u, e, level + 1, next, work, out); });
  FrozenBlock(state, e, level + 1, next, work, out + e);
}

// With z = h_e ⊗ x (e = T/2): the state of the second half, z[e..T).
void TopState(const float* x, const DecayWork& work, float* state) {
  MiddleOfConvolution(x, work.levels->Plan(0), work.levels->Power(0), state);
}

// y[T..2T) = (h_e ⊗ z)[T..2T), which needs z[e..T + e) and whose second half
// needs only z[T..T + e). Three transforms of length T.
void TopUpperHalf(const float* x, const DecayWork& work, const float* state, float* tail, float* upper) {
  FFTPlan& plan = work.levels->Plan(0);
  const Complex* power = work.levels->Power(0);
  const int e = plan.Length() / 2;
  TailOfConvolution(x + e, plan, power, tail);
  std::copy(state, state + e, plan.TimeBuffer());
  std::copy(tail, tail + e, plan.TimeBuffer() + e);
  FilterInPlace(plan, power);
  std::copy(plan.TimeBuffer() + e, plan.TimeBuffer() + 2 * e, upper);
  TailOfConvolution(tail, plan, power, upper + e);
}

}  // namespace

void ApplyDecayWithPaths(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y,
                         int directMaxLength, bool threads, bool avx2) {
  const size_t n = x.size();
  if (n == 0) {
    y.clear();
    return;
  }
  int length = 1;
  while (static_cast<size_t>(length) < n) length *= 2;
  const int directMax = std::max(directMaxLength, 1);
  const FlushDenormals flush;
  DecayWork work{a, b, directMax, avx2 && kHaveAvx2, MakeFusedTaps(a, b), nullptr, nullptr, nullptr};

  AlignedVector<float> xs(static_cast<size_t>(length));
  std::copy(x.begin(), x.end(), xs.begin());
  y.assign(2 * static_cast<size_t>(length), 0.0f);
  if (length <= directMax) {
    DirectBlock(xs.data(), length, 2 * length, work, y.data());
    y.resize(2 * n);
    return;
  }

  std::unique_ptr<ForkHelper> helper;
  if (threads && length >= kThreadMinLength && std::thread::hardware_concurrency() > 1) {
    try {
      helper = std::make_unique<ForkHelper>();
    } catch (const std::system_error&) {
      // No thread to be had: the calling thread does everything.
    }
  }
  const int e = length / 2;
  DecayLevels levels;
  levels.Allocate(length, directMax);
  AlignedVector<float> scratch(static_cast<size_t>(length) + static_cast<size_t>(e));
  float* topState = scratch.data();
  float* tail = topState + e;
  work.levels = &levels;
  work.helper = helper.get();
  work.state = tail + e;

  // Whichever thread needs the powers first computes them (should that
  // throw, the other thread tries again).
  std::mutex powersMutex;
  bool powersDone = false;
  auto powers = [&] {
    std::lock_guard<std::mutex> lock(powersMutex);
    if (!powersDone) levels.BuildPowers(a, b, work.avx2);
    powersDone = true;
  };
  // The transforms of the full length on the helper, the state first; here
  // meanwhile the plans of the other levels and the first half.
  Signal stateReady;
  RunBoth(
      helper.get(),
      [&] {
        try {
          levels.BuildPlan(0);
          powers();
          TopState(xs.data(), work, topState);
        } catch (...) {
          stateReady.Set(false);
          throw;
        }
        stateReady.Set(true);
        TopUpperHalf(xs.data(), work, topState, tail, y.data() + length);
      },
      [&] {
        powers();
        for (int level = 1; level < levels.Count(); ++level) levels.BuildPlan(level);
        FrozenBlock(xs.data(), e, 1, 0, work, y.data());
        if (stateReady.Wait()) FrozenBlock(topState, e, 1, 0, work, y.data() + e);
      });
  y.resize(2 * n);
}

void ApplyDecay(const AlignedVector<float>& x, float a, float b, AlignedVector<float>& y) {
  ApplyDecayWithPaths(x, a, b, y, kDirectMaxLength, true, true);
}

}  // namespace olvenna
