// olvenna convolve IR.wav IN.wav OUT.wav: runs the audio through the engine
// the plug-in uses, with zero latency and the full tail.

#include <CLI/CLI.hpp>

#include <memory>

#include "engine/convolution.h"
#include "tools/audio_file.h"
#include "tools/commands.h"
#include "tools/option_checks.h"

namespace olvenna::cli {
namespace {

using Engine = ConvolutionPartitionedNonuniform<float>;

// Filled in by the option parser and read by Run. The option checks bound both numbers, which is
// why Run can narrow them to int.
struct ConvolveOptions {
  std::string ir, in, out;
  FormatOptions format;
  long block = 512, maxFftPow = 4;
};

// Output channel c convolves input channel c (or the only one) with IR
// channel c (or the only one).
Audio Convolve(const Audio& ir, const Audio& in, int blockSize, int maxFftPow) {
  Audio out;
  out.rate = in.rate;
  out.channels = std::max(ir.channels, in.channels);
  // A full convolution is one frame shorter than the two lengths together: 48000 input frames and
  // a 24000-frame response give 71999. CheckInput has made sure that both hold at least one frame.
  out.frames = in.frames + ir.frames - 1;
  out.samples.assign(size_t(out.frames) * size_t(out.channels), 0.0f);
  const size_t B = size_t(blockSize);
  AlignedVector<float> inBlock(B), outBlock(B);
  for (int c = 0; c < out.channels; ++c) {
    AlignedVector<float> h(size_t(ir.frames));
    for (long i = 0; i < ir.frames; ++i) h[size_t(i)] = ir.At(i, c % ir.channels);
    // Each output channel has an engine of its own, because the engine carries earlier input over
    // from block to block and channels must not mix in it. For the same reason the blocks have to
    // go through in order.
    Engine engine(blockSize, h, maxFftPow);
    // The loop runs to the end of the output, not of the input; the zeros fed after the input push
    // out the tail. The engine takes whole blocks, so the last one is processed in full and its
    // surplus dropped: 71999 frames in blocks of 512 take 141 blocks, and 319 samples of the last
    // are kept.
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

// Convolve relies on this for both files: it needs a frame in each for its length, and it pairs
// channels on the footing that there are one or two.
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

int Run(const ConvolveOptions& o) {
  std::string error;
  OutputFormat format;
  // Checks that need only the names and options come first, so that a mistake there is reported
  // before any audio is read.
  if (!OutputSeparate(o.out, {o.ir, o.in}, error)) return Fail(error);
  if (!o.format.Resolve(o.out, "wav", format, error)) return Fail(error);
  if (!OutputWritable(o.out, error)) return Fail(error);
  Audio ir, in;
  // The input is read before the response, whose reading needs the input's rate.
  if (!ReadAudio(o.in, in, error) || !CheckInput(in, o.in, error)) return Fail(error);
  // A raw response (.f32, as `ir` writes it) is at the input's rate.
  if (!ReadAudio(o.ir, ir, error, in.rate) || !CheckInput(ir, o.ir, error)) return Fail(error);
  // A bad sample in the response would be in every output sample after it.
  if (const std::string replaced = GuardSamples(ir, false); !replaced.empty())
    return Fail("'" + o.ir + "' " + replaced + "; a response must hold finite samples no louder than +120 dBFS");
  if (const std::string replaced = GuardSamples(in); !replaced.empty()) Warn("'" + o.in + "' " + replaced);
  // The samples are convolved one for one with no resampling, so a response at another rate would
  // come out at the wrong pitch and length.
  if (ir.rate != in.rate)
    return Fail("the IR is at " + std::to_string(ir.rate) + " Hz but the input at " + std::to_string(in.rate) +
                " Hz; resample one of them first");
  // The rate and channel count are known only now. Asking before the convolution saves a long run
  // whose result could not be written; the channel count has to match the one Convolve chooses.
  if (!CheckEncodable(format, in.rate, std::max(ir.channels, in.channels), o.out, error)) return Fail(error);

  const Audio out = Convolve(ir, in, int(o.block), int(o.maxFftPow));
  if (!WriteAudio(o.out, out, format, error)) return Fail(error);
  Report("wrote %s: %d channel(s), %ld frames at %d Hz (%.2f s), %s\n", o.out.c_str(), out.channels, out.frames,
         out.rate, double(out.frames) / out.rate, Describe(format).c_str());
  return 0;
}

}  // namespace

Command AddConvolve(CLI::App& app) {
  // The parser writes into this object after the function has returned, and the returned action
  // reads it later, so the action shares ownership of it.
  auto o = std::make_shared<ConvolveOptions>();
  CLI::App* c = app.add_subcommand("convolve", "Convolve a file with an impulse response");
  c->add_option("IR", o->ir,
                "Impulse response, mono or stereo, any format libsndfile reads, or raw mono floats (.f32, as 'ir' "
                "writes them) at the input's rate")
      ->required()
      ->type_name("FILE");
  c->add_option("IN", o->in, "Input, mono or stereo, at the response's rate")->required()->type_name("FILE");
  c->add_option("OUT", o->out,
                "Output; its ending chooses the format, as for render (none: WAV); '-' for standard output")
      ->required()
      ->type_name("FILE");
  c->add_option("--block", o->block, "Block size, 1 to 65536 samples (default 512)")
      ->type_name("N")
      ->check(WholeNumber(1, 65536, "samples"));
  c->add_option("--max-fft-pow", o->maxFftPow,
                "Largest partition as a power of two above the block size, -1 to 12 (default 4)")
      ->type_name("K")
      ->check(WholeNumber(-1, 12, ""));
  o->format.AddTo(*c, false);
  return {c, [o] { return Run(*o); }};
}

}  // namespace olvenna::cli
