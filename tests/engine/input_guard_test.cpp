/*
 * Checks GuardInput, both in place on floats and from doubles to floats, against a plain scalar
 * restatement of its rule. Each test hands CheckAgainstTheRule a small callable that hides which
 * form runs. The checker builds inputs of many lengths, works out the expected samples, counts and
 * first index one sample at a time, and compares them with what the callable returns. Samples are
 * compared as bit patterns, so the sign of a zero matters too.
 */
#include "engine/input_guard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace olvenna {
namespace {

// The rule as written: not a number or infinite -> 0; beyond ±1e6 -> ±1e6;
// anything else as it is (rounded to float).
template <typename T>
float Rule(T x) {
  if (std::isnan(x) || std::isinf(x)) return 0.0f;
  // The comparison is strict, so exactly ±1e6 passes through unchanged, while 1000000.1 is
  // limited.
  if (std::fabs(x) > T(1e6)) return x < 0 ? -1e6f : 1e6f;
  return float(x);
}

template <typename T>
std::vector<T> SpecialValues() {
  using L = std::numeric_limits<T>;
  // As doubles, the denormals and min() / 2 are too small for float and become zeros that keep
  // their sign; as floats they must survive as they are.
  return {L::quiet_NaN(),  -L::quiet_NaN(),  L::signaling_NaN(),
          L::infinity(),   -L::infinity(),   L::max(),
          -L::max(),       T(3e38),          T(1e6),
          T(-1e6),         T(1.0000001e6),   T(-1.0000001e6),
          L::denorm_min(), -L::denorm_min(), L::min() / 2,
          T(0.0),          T(-0.0),          T(1.0),
          T(-0.25)};
}

// Every special value at every position of short and vector-sized runs of
// ordinary samples, alone and all together: the output bit for bit, the
// counts and the first index as the rule gives them.
template <typename T, typename Guard>
void CheckAgainstTheRule(Guard guard) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  const std::vector<T> specials = SpecialValues<T>();
  for (int64_t n : {0, 1, 3, 4, 5, 7, 8, 9, 13, 64, 67}) {
    std::vector<std::vector<T>> inputs;
    for (T s : specials)
      for (int64_t at = 0; at < n; at += (n > 16 ? 5 : 1)) {
        std::vector<T> x(static_cast<size_t>(n));
        for (T& v : x) v = T(u(rng));
        x[size_t(at)] = s;
        inputs.push_back(x);
      }
    std::vector<T> all(static_cast<size_t>(n));
    // There are 19 special values, so 13 samples hold only the first 13 of them, while 64 and 67
    // wrap round and repeat them at other positions.
    for (int64_t i = 0; i < n; ++i) all[size_t(i)] = specials[size_t(i) % specials.size()];
    inputs.push_back(all);
    for (const std::vector<T>& x : inputs) {
      InputGuardCount expected;
      for (int64_t i = 0; i < n; ++i) {
        const T v = x[size_t(i)];
        const bool bad = std::isnan(v) || std::isinf(v);
        const bool big = !bad && std::fabs(v) > T(1e6);
        expected.nonFinite += bad;
        expected.limited += big;
        if ((bad || big) && expected.first < 0) expected.first = i;
      }
      std::vector<float> out(size_t(n), 99.0f);
      const InputGuardCount got = guard(x, out);
      for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(out[size_t(i)]), std::bit_cast<uint32_t>(Rule(x[size_t(i)])))
            << "n " << n << " i " << i << " in " << x[size_t(i)] << " out " << out[size_t(i)];
      ASSERT_EQ(got.nonFinite, expected.nonFinite) << "n " << n;
      ASSERT_EQ(got.limited, expected.limited) << "n " << n;
      ASSERT_EQ(got.first, expected.first) << "n " << n;
    }
  }
}

TEST(InputGuard, FloatsInPlaceFollowTheRule) {
  CheckAgainstTheRule<float>([](const std::vector<float>& x, std::vector<float>& out) {
    // The input is const, so it is copied first and the copy serves as both source and
    // destination.
    out = x;
    return GuardInput(out.data(), out.data(), int64_t(out.size()));
  });
}

TEST(InputGuard, DoublesToFloatsFollowTheRule) {
  CheckAgainstTheRule<double>([](const std::vector<double>& x, std::vector<float>& out) {
    return GuardInput(x.data(), out.data(), int64_t(x.size()));
  });
}

}  // namespace
}  // namespace olvenna
