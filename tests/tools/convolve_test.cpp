// olvenna convolve as a whole: the written file is the linear convolution of
// each input channel with its response channel (a mono side serves both),
// with no delay and the whole tail, compared with the direct sum in double.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/reference.h"
#include "tools/command_line_run.h"

using namespace olvenna::cli;
using olvenna::test::DirectConvolutionAt;

namespace {

// `channels` channels of noise, each its own; a decaying one for a response.
Audio NoiseFile(int channels, long frames, unsigned seed, double decayPerSample) {
  Audio a;
  a.rate = 48000;
  a.channels = channels;
  a.frames = frames;
  a.samples.resize(size_t(frames) * size_t(channels));
  for (int c = 0; c < channels; ++c) {
    const std::vector<float> x = olvenna::test::Noise(size_t(frames), seed + unsigned(c), decayPerSample);
    for (long i = 0; i < frames; ++i) a.samples[size_t(i) * size_t(channels) + size_t(c)] = 0.5f * x[size_t(i)];
  }
  return a;
}

std::vector<float> Channel(const Audio& a, int c) {
  std::vector<float> x(size_t(a.frames));
  for (long i = 0; i < a.frames; ++i) x[size_t(i)] = a.At(i, c);
  return x;
}

}  // namespace

TEST(Convolve, OutputIsTheDirectConvolution) {
  const struct {
    const char* name;
    int irChannels, inChannels;
  } cases[] = {{"mono response, stereo input", 1, 2},
               {"stereo response, mono input", 2, 1},
               {"stereo response and input", 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const Audio ir = NoiseFile(c.irChannels, 3000, 7, 1e-3), in = NoiseFile(c.inChannels, 5000, 11, 0.0);
    std::string error;
    ASSERT_TRUE(WriteAudio(dir / "ir.wav", ir, FloatWav(), error)) << error;
    ASSERT_TRUE(WriteAudio(dir / "in.wav", in, FloatWav(), error)) << error;
    // Host-like blocks that divide neither file, and partitions of several sizes.
    ASSERT_EQ(test::RunLine({"convolve", dir / "ir.wav", dir / "in.wav", dir / "out.wav", "--block", "100",
                             "--max-fft-pow", "3"}),
              0);
    const Audio out = test::ReadBack(dir / "out.wav");
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.frames, in.frames + ir.frames - 1);
    for (int ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(ch == 0 ? "left" : "right");
      const std::vector<float> h = Channel(ir, ch % ir.channels), x = Channel(in, ch % in.channels);
      std::vector<double> want(size_t(out.frames));
      double peak = 0.0;
      for (long n = 0; n < out.frames; ++n) {
        want[size_t(n)] = DirectConvolutionAt(x, h, n).value;
        peak = std::max(peak, std::fabs(want[size_t(n)]));
      }
      // The engine's rounding: the worst error measured is 2.7e-7 of the peak.
      for (long n = 0; n < out.frames; ++n) ASSERT_NEAR(out.At(n, ch), want[size_t(n)], 1e-6 * peak) << "frame " << n;
    }
  }
}
