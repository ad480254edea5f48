#pragma once
// The stereo convolvers the benchmark compares, behind one small interface
// (benchmark code only: the product's engine has no virtual calls).

#include <memory>
#include <string>

#include "engine/aligned_vector.h"

namespace olvenna::bench {

class StereoConvolver {
 public:
  virtual ~StereoConvolver() = default;
  // One host block of `block` samples per channel.
  virtual void Process(const float* inL, const float* inR, float* outL, float* outR) = 0;
  // `frames` samples per channel: any number for a convolver that takes any
  // (the zero-latency layer), its block for the others.
  virtual void ProcessFrames(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    Process(inL, inR, outL, outR);
  }
  // Samples by which the output lags the exact convolution.
  virtual int Latency() const { return 0; }
};

// Our engine as the plug-in runs it: one per channel, one set of response
// spectra, the response cut by the cheapest plan (at 48 kHz).
std::unique_ptr<StereoConvolver> MakeOurs(const AlignedVector<float>& ir, int block, int cap);
// The same engine with the doubling cut (the layout before the cheapest
// plan), for comparison.
std::unique_ptr<StereoConvolver> MakeOursDoubling(const AlignedVector<float>& ir, int block, int cap);
// The stage layout MakeOurs uses, e.g. "64x30 1024x14 8192x116".
std::string DescribeOurPlan(const AlignedVector<float>& ir, int block, int cap);
// The zero-latency layer as the plug-in runs it (one response shared by the
// pair) for hosts whose largest block is `hostBlock`: any frame count per
// call, no latency.
std::unique_ptr<StereoConvolver> MakeOursZeroLatency(const AlignedVector<float>& ir, int hostBlock, int cap);
// zita-convolver: min partition = block, max partition 8192, synchronous
// processing so that its worker threads finish every block.
std::unique_ptr<StereoConvolver> MakeZita(const AlignedVector<float>& ir, int block);

}  // namespace olvenna::bench
