#include "engine/direct_convolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/reference.h"

using namespace olvenna;

// The direct convolution's kernels, wide (where the CPU has them) and
// portable, against the definition in double, for tap and output counts on and off their widths.
TEST(DirectConvolution, KernelsEqualTheDefinition) {
  for (int32_t taps : {1, 2, 7, 64, 129})
    for (int32_t count : {1, 7, 8, 9, 31, 32, 33, 100}) {
      const auto h = test::Noise(size_t(taps), uint32_t(taps));
      const auto x = test::Noise(size_t(taps - 1 + count), uint32_t(count + 100));
      std::vector<float> reversed(h.rbegin(), h.rend()), wide(static_cast<size_t>(count)), portable(wide);
      ConvolveDirect(reversed.data(), taps, x.data(), wide.data(), count, SimdPath::kAvx2);
      ConvolveDirect(reversed.data(), taps, x.data(), portable.data(), count, SimdPath::kSse);
      for (int32_t i = 0; i < count; ++i) {
        double want = 0, scale = 0;
        for (int32_t k = 0; k < taps; ++k) {
          want += double(h[size_t(k)]) * x[size_t(i + taps - 1 - k)];
          scale += std::fabs(double(h[size_t(k)]) * x[size_t(i + taps - 1 - k)]);
        }
        ASSERT_NEAR(wide[size_t(i)], want, 1e-6 * scale + 1e-30)
            << "taps " << taps << " count " << count << " i " << i;
        ASSERT_NEAR(portable[size_t(i)], want, 1e-6 * scale + 1e-30) << "taps " << taps << " count " << count;
      }
    }
}
