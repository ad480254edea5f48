#pragma once
// Drives an Olvenna object the way a host does: set-up, then process calls
// of chosen sizes with double buffers.

#include <algorithm>
#include <vector>

#include "plugin/olvenna.h"

namespace olvenna::test {

struct StereoSignal {
  std::vector<double> left, right;
  size_t size() const { return left.size(); }
};

// Processes `in` in calls whose sizes cycle through `pattern` (0 allowed).
inline StereoSignal RunCalls(Olvenna& plug, const StereoSignal& in, const std::vector<int>& pattern) {
  StereoSignal out{std::vector<double>(in.size()), std::vector<double>(in.size())};
  size_t pos = 0;
  for (size_t call = 0; pos < in.size(); ++call) {
    const int n = int(std::min<size_t>(size_t(pattern[call % pattern.size()]), in.size() - pos));
    std::vector<double> il(in.left.begin() + long(pos), in.left.begin() + long(pos) + n);
    std::vector<double> ir(in.right.begin() + long(pos), in.right.begin() + long(pos) + n);
    std::vector<double> ol(size_t(n) + 1), orr(size_t(n) + 1);
    double* ins[2] = {il.data(), ir.data()};
    double* outs[2] = {ol.data(), orr.data()};
    plug.ProcessBlock(ins, outs, n);
    std::copy(ol.begin(), ol.begin() + n, out.left.begin() + long(pos));
    std::copy(orr.begin(), orr.begin() + n, out.right.begin() + long(pos));
    pos += size_t(n);
  }
  return out;
}

// One process call without audio: lets the plug-in launch or swap.
inline void Poll(Olvenna& plug) {
  double l = 0, r = 0;
  double* in[2] = {&l, &r};
  double* out[2] = {&l, &r};
  plug.ProcessBlock(in, out, 0);
}

}  // namespace olvenna::test
