// Room model: tables against brute-force lattice enumeration in double, the
// closed forms of single axes, the radius, and the vector accumulation loop
// against the plain loop it replaces.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/cpu_features.h"
#include "synth/gauss_volume.h"
#include "synth/voom.h"

namespace olvenna {
namespace {

// Weight of |k| bounces on an axis; powers below 1e-6 count as silent.
double BounceWeight(double rho, int bounces) {
  const double w = std::pow(rho, bounces);
  return w < 1e-6 ? 0.0 : w;
}

// V[s] for s = 0 … R²: Σ over lattice vectors x with Σ_j (x_j·a_j + o_j)² ≤ s
// of Π_j ρ_j^|x_j|, by enumerating every lattice point within the radius.
std::vector<double> BruteForceVolume(const std::vector<RoomAxis>& axes, int radius) {
  const int64_t r2 = int64_t(radius) * radius;
  std::vector<double> histogram(size_t(r2) + 1, 0.0);
  histogram[0] = 1.0;  // empty product: one point at distance 0
  for (const RoomAxis& axis : axes) {
    const int o = std::min(axis.depth, axis.size / 2);
    std::vector<double> next(histogram.size(), 0.0);
    for (int k = -radius - 1; k <= radius + 1; ++k) {
      const int64_t position = int64_t(k) * axis.size + o;
      const int64_t d = position * position;
      if (d > r2) continue;
      const double w = BounceWeight(axis.reflection, std::abs(k));
      for (int64_t s = 0; s + d <= r2; ++s) next[size_t(s + d)] += w * histogram[size_t(s)];
    }
    histogram.swap(next);
  }
  for (size_t s = 1; s < histogram.size(); ++s) histogram[s] += histogram[s - 1];
  return histogram;
}

struct RoomCase {
  const char* name;
  std::vector<RoomAxis> axes;
  int radius;
};

TEST(RoomModel, TablesMatchLatticeEnumeration) {
  const std::vector<RoomCase> cases = {
      {"one axis", {{3, 0, 0.5f}}, 30},
      {"one axis, offset", {{5, 2, 0.7f}}, 27},
      {"one axis, half-size offset", {{6, 3, 0.6f}}, 25},
      {"one axis, silent far bounces", {{3, 0, 0.2f}}, 40},
      {"one axis, offset, silent far bounces", {{4, 1, 0.15f}}, 37},
      {"two axes", {{4, 0, 0.6f}, {5, 0, 0.5f}}, 31},
      {"two axes, offsets", {{5, 2, 0.7f}, {6, 3, 0.4f}}, 29},
      {"two axes, radius not a multiple of the size", {{3, 1, 0.8f}, {7, 0, 0.9f}}, 33},
      {"three axes", {{3, 1, 0.5f}, {4, 0, 0.6f}, {7, 3, 0.8f}}, 26},
      {"three axes, silent far bounces", {{4, 0, 0.1f}, {3, 1, 0.3f}, {5, 2, 0.05f}}, 22},
      {"four axes", {{3, 0, 0.5f}, {4, 1, 0.5f}, {5, 0, 0.4f}, {6, 2, 0.6f}}, 18},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    GaussVolume room;
    room.Build(c.axes, c.radius);
    ASSERT_EQ(room.K(), int(c.axes.size()));
    ASSERT_EQ(room.RSquared(), c.radius * c.radius);
    const std::vector<double> expected = BruteForceVolume(c.axes, c.radius);
    for (int j = 0; j < room.K(); ++j) ASSERT_EQ(room.Table(j).size(), expected.size() + kTableSpare);
    const AlignedVector<float>& table = room.Volume();
    int mismatches = 0;
    for (size_t s = 0; s < expected.size(); ++s) {
      // Float sums of a few hundred positive terms.
      const double tolerance = 1e-5 * expected[s] + 1e-6;
      if (std::abs(double(table[s]) - expected[s]) > tolerance && ++mismatches <= 5)
        ADD_FAILURE() << "s = " << s << ": table " << table[s] << ", lattice " << expected[s];
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(RoomModel, SingleAxisClosedForms) {
  GaussVolume room;
  room.Build({{3, 0, 0.5f}}, 10);
  const AlignedVector<float>& t = room.Table(0);
  for (int s = 0; s <= 8; ++s) EXPECT_EQ(t[size_t(s)], 1.0f) << s;         // only the direct sound
  for (int s = 9; s <= 15; ++s) EXPECT_FLOAT_EQ(t[size_t(s)], 2.0f) << s;  // 2·(1 − ρ²)/(1 − ρ) − 1

  // An offset source: nothing nearer than the offset.
  room.Build({{10, 4, 0.9f}}, 20);
  for (int s = 0; s < 16; ++s) EXPECT_EQ(room.Table(0)[size_t(s)], 0.0f) << s;
  EXPECT_FLOAT_EQ(room.Table(0)[16], 1.0f);
  EXPECT_FLOAT_EQ(room.Table(0)[36], 1.9f);  // the mirror at −6 m
}

TEST(RoomModel, TwoEqualAxesCountTheFourNeighbours) {
  for (const int a : {3, 5, 8}) {
    for (const float rho : {0.3f, 0.7f, 0.95f}) {
      GaussVolume room;
      room.Build({{a, 0, rho}, {a, 0, rho}}, 3 * a);
      EXPECT_FLOAT_EQ(room.Volume()[size_t(a * a - 1)], 1.0f);
      EXPECT_FLOAT_EQ(room.Volume()[size_t(a * a)], 1.0f + 4.0f * rho) << a << " " << rho;
    }
  }
}

TEST(RoomModel, DroppingAnAxisDropsOneAccumulation) {
  const std::vector<RoomAxis> axes = {{4, 1, 0.6f}, {5, 0, 0.5f}, {6, 2, 0.7f}};
  GaussVolume three, two;
  three.Build(axes, 24);
  two.Build({axes[0], axes[1]}, 24);
  ASSERT_EQ(two.K(), 2);
  for (size_t s = 0; s <= 24 * 24; ++s) ASSERT_EQ(three.Table(1)[s], two.Volume()[s]) << s;
}

TEST(RoomModel, ImageToAxisClamps) {
  const RoomAxis tiny = MakeRoomAxis({0.4f, 3.0f, 150.0f});
  EXPECT_EQ(tiny.size, 1);
  EXPECT_EQ(tiny.depth, 0);  // at most half the size, truncated
  EXPECT_FLOAT_EQ(tiny.reflection, 0.99f);
  const RoomAxis room = MakeRoomAxis({10.0f, 7.0f, 50.0f});
  EXPECT_EQ(room.depth, 5);
  EXPECT_FLOAT_EQ(room.reflection, 0.5f);
  EXPECT_EQ(MakeRoomAxis({10.0f, -2.0f, -5.0f}).depth, 0);
  EXPECT_EQ(MakeRoomAxis({10.0f, -2.0f, -5.0f}).reflection, 0.0f);
}

int RadiusOf(std::vector<OLVENNA_VOOM> rooms) {
  std::vector<RoomAxis> axes;
  for (const OLVENNA_VOOM& room : rooms) axes.push_back(MakeRoomAxis(MakeVoomImage(room)));
  return RoomRadius(axes, 60.0f);
}

TEST(RoomModel, Radius) {
  EXPECT_EQ(RadiusOf({{true, 10, 0, -0.7f}}), 858);
  // 60 dB at 0.1 dB per bounce is 600 bounces: capped for every size.
  for (int size = 3; size <= 15; ++size) EXPECT_EQ(RadiusOf({{true, size, 0, -0.1f}}), kMaxRoomRadius);
  // The slowest-decaying room decides.
  EXPECT_EQ(RadiusOf({{true, 3, 0, -6.0f}, {true, 10, 0, -0.7f}}), 858);
  // A silent room still leaves a radius of one metre.
  EXPECT_EQ(RoomRadius({{5, 0, 0.0f}}, 60.0f), 1);
  // Whole-number ratios (60 dB / |refl| × size) sit on a rounding edge; the
  // float evaluation lands here, a double one lands a metre higher or lower.
  EXPECT_EQ(RadiusOf({{true, 10, 5, -1.0f}}), 600);   // double: 601
  EXPECT_EQ(RadiusOf({{true, 6, 0, -1.5f}}), 240);    // double: 241
  EXPECT_EQ(RadiusOf({{true, 13, 14, -0.8f}}), 976);  // double: 975
  // The default rooms: 120 bounces of 12 m, just past 1440 in float.
  EXPECT_EQ(RadiusOf({{true, 10, 5, -0.5f}, {true, 11, 8, -0.5f}, {true, 12, 11, -0.5f}}), 1441);
}

TEST(RoomModel, VoomImageFromRecord) {
  const VoomImage image = MakeVoomImage({true, 12, 11, -0.5f});
  EXPECT_EQ(image.size, 12.0f);
  EXPECT_EQ(image.depth, 1.0f);  // floor(1.32)
  EXPECT_NEAR(image.gain, 94.406, 1e-3);
  EXPECT_EQ(MakeVoomImage({true, 10, 50, -0.5f}).depth, 5.0f);
  EXPECT_EQ(MakeVoomImage({true, 15, 0, -0.5f}).depth, 0.0f);
}

// The plain loop that the vector code must reproduce bit for bit.
void PlainAccumulate(std::vector<float>& dst, const std::vector<float>& src, int end, const std::vector<int>& shifts,
                     const std::vector<float>& weights) {
  for (size_t k = 0; k < shifts.size(); ++k) {
    if (weights[k] == 0.0f) continue;
    for (int s = shifts[k]; s < end; ++s) dst[size_t(s)] += weights[k] * src[size_t(s - shifts[k])];
  }
}

TEST(RoomModel, VectorAccumulationEqualsPlainLoop) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(0.0f, 100.0f);
  const std::vector<SimdPath> paths = {SimdPath::kSse, SimdPath::kAuto, SimdPath::kAvx2};
  // Lengths below, at and across cache-block boundaries (several blocks for
  // two threads to share); shifts unsorted, repeated, at zero, at the end,
  // with zero weights among them.
  for (const int end : {1, 3, 9, 64, 1001, 40000, 70001, 200003}) {
    std::vector<int> shifts;
    std::vector<float> weights;
    for (int k = 0; k < 37; ++k) {
      shifts.push_back(k % 9 == 0 ? 0 : int(rng() % uint32_t(end)));
      weights.push_back(k % 7 == 3 ? 0.0f : value(rng) / 100.0f);
    }
    shifts.push_back(end - 1);
    weights.push_back(0.5f);
    shifts.push_back(shifts[5]);
    weights.push_back(0.25f);

    std::vector<float> src(size_t(end) + kTableSpare);
    for (int s = 0; s < end; ++s) src[size_t(s)] = value(rng);
    std::vector<float> start(size_t(end) + kTableSpare + 1);
    for (float& x : start) x = value(rng);

    for (const int misalign : {0, 1}) {  // destinations need not be aligned
      std::vector<float> expected(start.begin() + misalign, start.begin() + misalign + end);
      PlainAccumulate(expected, src, end, shifts, weights);
      for (const SimdPath path : paths) {
        for (const int threads : {1, 2}) {
          std::vector<float> dst = start;
          AccumulateShifted(dst.data() + misalign, src.data(), end, shifts.data(), weights.data(), int(shifts.size()),
                            path, threads);
          if (misalign) {
            EXPECT_EQ(dst[0], start[0]);
          }
          for (int s = 0; s < end; ++s)
            ASSERT_EQ(dst[size_t(s + misalign)], expected[size_t(s)])
                << "end " << end << " path " << int(path) << " threads " << threads << " misalign " << misalign
                << " s " << s;
        }
      }
    }
  }
}

}  // namespace
}  // namespace olvenna
