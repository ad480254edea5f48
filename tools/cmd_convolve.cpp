// olvenna convolve IR.wav IN.wav OUT.wav: runs the audio through the engine
// the plug-in uses, with zero latency and the full tail.

#include <memory>

#include "engine/convolution.h"
#include "tools/arg_parse.h"
#include "tools/audio_file.h"
#include "tools/commands.h"

namespace olvenna::cli {
namespace {

using Engine = ConvolutionPartitionedNonuniform<float>;

// Output channel c convolves input channel c (or the only one) with IR
// channel c (or the only one).
Audio Convolve(const Audio& ir, const Audio& in, int blockSize, int maxFftPow) {
  Audio out;
  out.rate = in.rate;
  out.channels = std::max(ir.channels, in.channels);
  out.frames = in.frames + ir.frames - 1;
  out.samples.assign(size_t(out.frames) * size_t(out.channels), 0.0f);
  const size_t B = size_t(blockSize);
  AlignedVector<float> inBlock(B), outBlock(B);
  for (int c = 0; c < out.channels; ++c) {
    AlignedVector<float> h(size_t(ir.frames));
    for (long i = 0; i < ir.frames; ++i) h[size_t(i)] = ir.At(i, c % ir.channels);
    Engine engine(blockSize, h, maxFftPow);
    for (long pos = 0; pos < out.frames; pos += long(B)) {
      for (size_t i = 0; i < B; ++i) {
        const long f = pos + long(i);
        inBlock[i] = f < in.frames ? in.At(f, c % in.channels) : 0.0f;
      }
      engine.Process(inBlock, outBlock);
      for (size_t i = 0; i < B && pos + long(i) < out.frames; ++i)
        out.samples[size_t(pos + long(i)) * size_t(out.channels) + size_t(c)] = outBlock[i];
    }
  }
  return out;
}

bool CheckInput(const Audio& a, const std::string& path, std::string& error) {
  if (a.channels > 2) {
    error = "'" + path + "' has " + std::to_string(a.channels) + " channels; use a mono or stereo file";
    return false;
  }
  if (a.frames < 1) {
    error = "'" + path + "' holds no samples";
    return false;
  }
  return true;
}

}  // namespace

int RunConvolve(const Args& args) {
  std::vector<std::string> files;
  long block = 512, maxFftPow = 4;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--block" || a == "--max-fft-pow") {
      long v = 0;
      if (i + 1 >= args.size() || !ParseInt(args[i + 1], v))
        return Fail(a + " needs a whole number");
      if (a == "--block" && (v < 1 || v > 65536)) return Fail("--block must be between 1 and 65536");
      if (a == "--max-fft-pow" && (v < -1 || v > 12)) return Fail("--max-fft-pow must be between -1 and 12");
      (a == "--block" ? block : maxFftPow) = v;
      ++i;
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail("unknown option '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 3) return Fail("usage: olvenna convolve IR.wav IN.wav OUT.wav [--block N] [--max-fft-pow K]");

  Audio ir, in;
  std::string error;
  if (!ReadAudio(files[0], ir, error) || !CheckInput(ir, files[0], error)) return Fail(error);
  if (!ReadAudio(files[1], in, error) || !CheckInput(in, files[1], error)) return Fail(error);
  if (ir.rate != in.rate)
    return Fail("the IR is at " + std::to_string(ir.rate) + " Hz but the input at " + std::to_string(in.rate) +
                " Hz; resample one of them first");

  const Audio out = Convolve(ir, in, int(block), int(maxFftPow));
  if (!WriteFloatWav(files[2], out, error)) return Fail(error);
  Report("wrote %s: %d channel(s), %ld frames at %d Hz (%.2f s)\n", files[2].c_str(), out.channels,
              out.frames, out.rate, double(out.frames) / out.rate);
  return 0;
}

}  // namespace olvenna::cli
