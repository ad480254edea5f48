#pragma once
// What the output stage makes of the wet signal, in double, from the
// parameter table's meanings alone: pre-delay plus Haas offset and pan per
// channel, the left/right phase offset (a one-pole low-pass on one channel,
// fed half the parameter), mid/side width, gain of the wet signal, then the
// dry/wet mix. For settings that stay put from the set-up on (no
// transitions) and a wet path that passes its input through (no room).

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugin/ir_inputs.h"
#include "plugin/param_table.h"

namespace olvenna::test {

// A few single-precision roundings: the worst error measured is 8.7e-8 in
// the plug-in's cases (signals up to about 1) and 2.1e-7 in the host's (up
// to about 3).
inline constexpr double kOutputStageTolerance = 1e-6;

struct StereoReference {
  std::vector<double> left, right;
};

// `left` and `right` start at the set-up; what came before is silence. The
// host's samples reach the plug-in in single precision.
inline StereoReference OutputStageReference(const ParamValues& v, int rate, const std::vector<double>& left,
                                            const std::vector<double>& right) {
  const size_t n = left.size();
  const auto trunc = [](double x) { return int(std::trunc(x)); };
  const int delayMs = trunc(v[kTimeDelay]), haasMs = trunc(v[kStereoHaas]);
  const double pan = double(float(v[kPan]));
  // A positive Haas time delays the left channel, a negative one the right.
  const int delayL = std::min(delayMs + std::max(haasMs, 0), 1050) * rate / 1000;
  const int delayR = std::min(delayMs + std::max(-haasMs, 0), 1050) * rate / 1000;
  // A positive pan attenuates the left channel by that many dB, a negative
  // one the right by its magnitude.
  const double levelL = std::pow(10.0, -std::max(pan, 0.0) / 20.0);
  const double levelR = std::pow(10.0, std::min(pan, 0.0) / 20.0);
  // The phase filter sees half the parameter: y += k·(x − y), k = (1 − |s|)/(1 + |s|).
  const double s = double(float(v[kStereoLrPhase])) * 0.5;
  const double k = (1.0 - std::fabs(s)) / (1.0 + std::fabs(s));
  const double kL = s > 0 ? k : 1.0, kR = s < 0 ? k : 1.0;
  const double w = double(float(v[kStereoMidSide]));
  const double mid = (1.0 - w) / 2, side = (1.0 + w) / 2;
  const double gain = std::pow(10.0, double(float(v[kGain])) / 20.0);
  const double mix = double(float(v[kMix]));

  const auto in = [&](const std::vector<double>& x, long i) { return i < 0 ? 0.0 : double(float(x[size_t(i)])); };
  StereoReference out{std::vector<double>(n), std::vector<double>(n)};
  double yL = 0.0, yR = 0.0;
  for (size_t i = 0; i < n; ++i) {
    yL += kL * (levelL * in(left, long(i) - delayL) - yL);
    yR += kR * (levelR * in(right, long(i) - delayR) - yR);
    const double l = mid * (yL + yR) - side * (yR - yL);
    const double r = side * (yR - yL) + mid * (yL + yR);
    out.left[i] = (gain * l - in(left, long(i))) * mix + in(left, long(i));
    out.right[i] = (gain * r - in(right, long(i))) * mix + in(right, long(i));
  }
  return out;
}

}  // namespace olvenna::test
