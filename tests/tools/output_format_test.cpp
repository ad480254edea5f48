// Audio written in the formats the command line offers reads back as the
// samples it was given, within the format's precision; 16- and 24-bit
// files carry TPDF dither.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/audio_file.h"
#include "tools/command_line_run.h"
#include "tools/quantize.h"

using namespace olvenna::cli;
using test::ReadBack;
using test::RunLine;
using test::TempDir;

namespace {

// A stereo input well below full scale: two decaying tones and a click.
Audio TestInput() {
  Audio a;
  a.rate = 48000;
  a.channels = 2;
  a.frames = 9600;
  a.samples.resize(size_t(a.frames) * 2);
  for (long i = 0; i < a.frames; ++i) {
    const double env = std::exp(-double(i) / 2000.0);
    a.samples[size_t(2 * i)] = float(0.3 * env * std::sin(0.031 * double(i)));
    a.samples[size_t(2 * i + 1)] = float(0.2 * env * std::sin(0.047 * double(i) + 1.0));
  }
  a.samples[200] = 0.25f;
  return a;
}

}  // namespace

// The same render as WAV (32-bit float), FLAC and Ogg Vorbis: the FLAC file
// differs from the float samples by the rounding and the dither, at most
// 1.5 steps of its width; the Vorbis file is as long and close in energy.
TEST(OutputFormat, RenderReadsBackAsTheWavRenderWithinTheFormatsPrecision) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteAudio(dir / "in.wav", TestInput(), FloatWav(), error)) << error;
  const std::vector<std::string> common = {"--preset", "Plate-small", "--tail", "0.3"};
  for (const char* out : {"wet.wav", "wet.flac", "wet16.flac", "wet.ogg"}) {
    std::vector<std::string> args = {"render", dir / "in.wav", dir / out};
    args.insert(args.end(), common.begin(), common.end());
    if (std::string(out) == "wet16.flac") args.insert(args.end(), {"--bits", "16"});
    ASSERT_EQ(RunLine(args), 0) << out;
  }
  const Audio wav = ReadBack(dir / "wet.wav");
  ASSERT_EQ(wav.channels, 2);
  ASSERT_EQ(wav.frames, 9600 + 14400);
  float peak = 0.0f;
  for (float v : wav.samples) peak = std::max(peak, std::fabs(v));
  ASSERT_LT(peak, 1.0f);  // nothing clipped, so the bounds below hold
  ASSERT_GT(peak, 0.01f);

  for (auto [name, bits] : {std::pair{"wet.flac", 24}, std::pair{"wet16.flac", 16}}) {
    const Audio flac = ReadBack(dir / name);
    ASSERT_EQ(flac.frames, wav.frames);
    ASSERT_EQ(flac.channels, wav.channels);
    const double step = std::ldexp(1.0, 1 - bits);
    double worst = 0.0;
    for (size_t i = 0; i < wav.samples.size(); ++i)
      worst = std::max(worst, std::fabs(double(flac.samples[i]) - double(wav.samples[i])));
    EXPECT_LE(worst, 1.5 * step) << name;
    EXPECT_GT(worst, 0.5 * step) << name << ": no dither";
  }

  const Audio ogg = ReadBack(dir / "wet.ogg");
  ASSERT_EQ(ogg.frames, wav.frames);
  ASSERT_EQ(ogg.channels, wav.channels);
  ASSERT_EQ(ogg.rate, wav.rate);
  double signal = 0.0, noise = 0.0;
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    signal += double(wav.samples[i]) * wav.samples[i];
    noise += std::pow(double(ogg.samples[i]) - double(wav.samples[i]), 2);
  }
  // Measured 31 dB at libsndfile's default quality; a shift in time or a
  // swapped channel falls far below 20.
  EXPECT_GT(10.0 * std::log10(signal / noise), 20.0) << "Vorbis signal-to-error ratio in dB";
}

// TPDF dither (the difference of two uniform values, ±1 step) makes the mean
// of the rounded output equal the input, even a fraction of a step that
// plain rounding would lose, and adds an error of variance 1/4 step²
// (rounding's 1/12 plus the dither's 1/6) whatever the signal.
TEST(OutputFormat, DitherKeepsTheMeanAndAddsAQuarterStepSquaredOfNoise) {
  for (int bits : {16, 24}) {
    const double step = std::ldexp(1.0, 1 - bits);
    for (double level : {0.25, -0.7, 1000.4}) {
      const std::vector<float> in(200000, float(level * step));
      std::vector<int32_t> out;
      EXPECT_EQ(Quantize(in, bits, out), 0);
      double mean = 0.0, square = 0.0;
      for (int32_t q : out) {
        const double steps = double(q >> (32 - bits));
        const double e = steps - double(in[0]) / step;
        mean += e;
        square += e * e;
        ASSERT_LE(std::fabs(e), 1.5);
      }
      mean /= double(out.size());
      EXPECT_NEAR(mean, 0.0, 0.01) << bits << " bits, level " << level;
      EXPECT_NEAR(square / double(out.size()) - mean * mean, 0.25, 0.01) << bits << " bits, level " << level;
    }
  }
}

TEST(OutputFormat, QuantizeClipsAtFullScaleAndRounds32BitsWithoutDither) {
  std::vector<int32_t> out;
  EXPECT_EQ(Quantize({2.0f, -2.0f, 0.5f}, 16, out), 2);
  EXPECT_EQ(out[0], int32_t(0x7FFF0000));
  EXPECT_EQ(out[1], int32_t(0x80000000));
  EXPECT_EQ(Quantize({0.5f, -1.0f, 1.0f, 0.25f + 0x1.0p-25f}, 32, out), 1);
  EXPECT_EQ(out, (std::vector<int32_t>{1 << 30, INT32_MIN, INT32_MAX, (1 << 29) + 64}));
  // A fixed seed: equal input, equal output.
  const std::vector<float> in(1000, 0.1f);
  std::vector<int32_t> again;
  Quantize(in, 24, out);
  Quantize(in, 24, again);
  EXPECT_EQ(out, again);
}
