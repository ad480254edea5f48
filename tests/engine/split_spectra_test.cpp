#include "engine/split_spectra.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "support/reference.h"

using namespace olvenna;

namespace {

AlignedVector<Complex> RandomBins(int32_t count, uint32_t seed) {
  const auto v = test::Noise(size_t(2 * count), seed);
  AlignedVector<Complex> bins(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) bins[size_t(k)] = Complex(v[size_t(2 * k)], v[size_t(2 * k + 1)]);
  return bins;
}

// The half + 1 bins of a real signal's transform: bins 0 and `half` real.
AlignedVector<Complex> RealSignalBins(int32_t half, uint32_t seed) {
  auto bins = RandomBins(half + 1, seed);
  bins[0] = Complex(bins[0].real(), 0.0f);
  bins[size_t(half)] = Complex(bins[size_t(half)].real(), 0.0f);
  return bins;
}

// Complex values written straight into the split layout, group by group as
// one spectrum (stride 16) or interleaved with other spectra (stride s·16).
void Place(const AlignedVector<Complex>& v, float* groups, size_t stride) {
  for (size_t k = 0; k < v.size(); ++k) {
    float* g = groups + (k / kSplitGroupBins) * stride;
    g[k % kSplitGroupBins] = v[k].real();
    g[kSplitGroupBins + k % kSplitGroupBins] = v[k].imag();
  }
}

}  // namespace

// The bins of a real transform survive the round trip through the split
// layout (bin N/2 kept beside bin 0), with the padding of a partial last
// group zero; the scaled form scales every bin; a cleared spectrum reads
// back as zeros. Interleaved with other spectra, the groups land a stride
// apart.
TEST(SplitSpectra, LayoutRoundTrips) {
  for (int32_t half : {1, 4, 8, 9, 64, 512})
    for (size_t others : {size_t(1), size_t(3)}) {
      SCOPED_TRACE(testing::Message() << "half " << half << " spectra " << others);
      const size_t stride = others * kSplitGroupFloats;
      const auto bins = RealSignalBins(half, uint32_t(half));
      AlignedVector<float> groups(size_t(SplitGroups(half)) * stride, 99.0f);
      ToSplit(bins.data(), half, groups.data(), stride);
      AlignedVector<float> alone(size_t(SplitGroups(half)) * kSplitGroupFloats);
      for (int32_t q = 0; q < SplitGroups(half); ++q)
        std::copy_n(groups.data() + size_t(q) * stride, kSplitGroupFloats,
                    alone.data() + size_t(q) * kSplitGroupFloats);
      AlignedVector<Complex> back(static_cast<size_t>(half + 1));
      FromSplit(alone.data(), half, back.data());
      for (int32_t k = 0; k <= half; ++k) ASSERT_EQ(back[size_t(k)], bins[size_t(k)]) << k;
      for (int32_t k = half; k < SplitGroups(half) * kSplitGroupBins; ++k) {
        if (k == 0) continue;
        const float* g = alone.data() + size_t(k / kSplitGroupBins) * kSplitGroupFloats;
        EXPECT_EQ(g[k % kSplitGroupBins], 0.0f) << k;
        EXPECT_EQ(g[kSplitGroupBins + k % kSplitGroupBins], 0.0f) << k;
      }
      ToSplitScaled(bins.data(), half, 0.25f, alone.data());
      FromSplit(alone.data(), half, back.data());
      for (int32_t k = 0; k <= half; ++k) ASSERT_EQ(back[size_t(k)], bins[size_t(k)] * 0.25f) << k;
      ClearSplit(half, alone.data(), kSplitGroupFloats);
      FromSplit(alone.data(), half, back.data());
      for (int32_t k = 0; k <= half; ++k) ASSERT_EQ(back[size_t(k)], Complex()) << k;
    }
}

// The sum of products over terms, on a range of groups, equals the complex
// arithmetic in double; groups outside the range stay untouched. Both
// paths, any number of terms, ranges that do and do not fill the 4-group
// steps of the wide path, spectra alone and interleaved group by group.
TEST(SplitSpectra, MultiplyAccumulateMatchesComplexArithmetic) {
  const int32_t groups = 10, bins = groups * kSplitGroupBins;
  for (int32_t terms : {0, 1, 2, 5, 33})
    for (auto [first, count] : {std::pair{0, 10}, {1, 4}, {3, 7}, {9, 1}, {2, 0}})
      for (bool wide : {false, true})
        for (bool interleaved : {false, true}) {
          SCOPED_TRACE(testing::Message() << "terms " << terms << " groups " << first << "+" << count << " wide "
                                          << wide << " interleaved " << interleaved);
          const size_t stride = interleaved ? size_t(std::max(terms, 1)) * kSplitGroupFloats : kSplitGroupFloats;
          std::vector<AlignedVector<Complex>> x, h;
          AlignedVector<float> xs(size_t(groups) * stride * size_t(interleaved ? 1 : std::max(terms, 1)));
          AlignedVector<float> hs(xs.size());
          std::vector<const float*> xp, hp;
          for (int32_t t = 0; t < terms; ++t) {
            x.push_back(RandomBins(bins, uint32_t(100 + t)));
            h.push_back(RandomBins(bins, uint32_t(200 + t)));
            const size_t at = interleaved ? size_t(t) * kSplitGroupFloats : size_t(t) * size_t(groups) * stride;
            Place(x.back(), xs.data() + at, stride);
            Place(h.back(), hs.data() + at, stride);
            xp.push_back(xs.data() + at);
            hp.push_back(hs.data() + at);
          }
          const auto start = RandomBins(bins, 7);
          AlignedVector<float> acc(size_t(groups) * kSplitGroupFloats);
          Place(start, acc.data(), kSplitGroupFloats);
          MultiplyAccumulateSplit(acc.data(), xp.data(), hp.data(), terms, stride, first, count,
                                  wide ? SimdPath::kAvx2 : SimdPath::kSse);
          for (int32_t k = 0; k < bins; ++k) {
            const float* g = acc.data() + size_t(k / kSplitGroupBins) * kSplitGroupFloats;
            const Complex got(g[k % kSplitGroupBins], g[kSplitGroupBins + k % kSplitGroupBins]);
            const int32_t q = k / kSplitGroupBins;
            std::complex<double> want(start[size_t(k)]);
            double scale = std::abs(want);
            if (q >= first && q < first + count)
              for (int32_t t = 0; t < terms; ++t) {
                const auto p = std::complex<double>(x[size_t(t)][size_t(k)]) *
                               std::complex<double>(h[size_t(t)][size_t(k)]);
                want += p;
                scale += std::abs(p);
              }
            ASSERT_NEAR(got.real(), want.real(), 1e-6 * scale + 1e-7) << k;
            ASSERT_NEAR(got.imag(), want.imag(), 1e-6 * scale + 1e-7) << k;
          }
        }
}

// Bins 0 and N/2 multiply as the real numbers they are, whatever the complex
// kernel made of the pair packed into the first slot.
TEST(SplitSpectra, PackedFirstBinMultipliesAsRealBins) {
  const int32_t half = 16, terms = 5;
  std::vector<AlignedVector<float>> x, h;
  std::vector<const float*> xp, hp;
  double dc = 0, nyquist = 0;
  for (int32_t t = 0; t < terms; ++t) {
    const auto a = RealSignalBins(half, uint32_t(10 + t)), b = RealSignalBins(half, uint32_t(20 + t));
    x.emplace_back(size_t(SplitGroups(half)) * kSplitGroupFloats);
    h.emplace_back(x.back().size());
    ToSplit(a.data(), half, x.back().data());
    ToSplit(b.data(), half, h.back().data());
    dc += double(a[0].real()) * b[0].real();
    nyquist += double(a[size_t(half)].real()) * b[size_t(half)].real();
  }
  for (int32_t t = 0; t < terms; ++t) xp.push_back(x[size_t(t)].data()), hp.push_back(h[size_t(t)].data());
  AlignedVector<float> acc(size_t(SplitGroups(half)) * kSplitGroupFloats);
  MultiplyAccumulateSplit(acc.data(), xp.data(), hp.data(), terms, kSplitGroupFloats, 0, SplitGroups(half));
  FixPackedFirstBin(acc.data(), xp.data(), hp.data(), terms);
  AlignedVector<Complex> out(static_cast<size_t>(half + 1));
  FromSplit(acc.data(), half, out.data());
  EXPECT_NEAR(out[0].real(), dc, 1e-6);
  EXPECT_NEAR(out[size_t(half)].real(), nyquist, 1e-6);
  EXPECT_EQ(out[0].imag(), 0.0f);
  EXPECT_EQ(out[size_t(half)].imag(), 0.0f);
}
