#pragma once
// "An impulse gives the response": the output of a unit impulse at frame 0
// is silence for the latency the plug-in reports, then the response sample
// by sample, then silence, on both channels. Every host of the tests (the
// plug-in object, the VST3 bundle, the command line, the editor's host)
// runs its impulse and hands the two channels here.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace olvenna::test {

// Engine rounding on a response of peak 1.
inline constexpr double kImpulseTolerance = 2e-6;

// One channel: `out` frame by frame against `ir` delayed by `latency`, as
// far as `out` goes.
template <typename Sample>
::testing::AssertionResult ChannelIsResponse(const std::vector<Sample>& out, long latency,
                                             const std::vector<float>& ir, double tolerance = kImpulseTolerance) {
  for (size_t n = 0; n < out.size(); ++n) {
    const long k = long(n) - latency;
    const double want = k >= 0 && size_t(k) < ir.size() ? double(ir[size_t(k)]) : 0.0;
    if (!(std::fabs(double(out[n]) - want) <= tolerance)) {
      return ::testing::AssertionFailure() << "frame " << n << " (response sample " << k << "): " << double(out[n])
                                           << " instead of " << want << ", latency " << latency;
    }
  }
  return ::testing::AssertionSuccess();
}

// Both channels of an impulse fed to both inputs.
template <typename Sample>
void ExpectBothChannelsAreResponse(const std::vector<Sample>& left, const std::vector<Sample>& right, long latency,
                                   const std::vector<float>& ir, double tolerance = kImpulseTolerance) {
  EXPECT_TRUE(ChannelIsResponse(left, latency, ir, tolerance)) << "left channel";
  EXPECT_TRUE(ChannelIsResponse(right, latency, ir, tolerance)) << "right channel";
}

}  // namespace olvenna::test
