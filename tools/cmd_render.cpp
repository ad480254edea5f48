// olvenna render: runs a file through the plug-in object exactly as a host
// that opens a project would, and writes the time-aligned result with its
// reverb tail.

#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>

#include "plugin/olvenna.h"
#include "tools/audio_file.h"
#include "tools/commands.h"
#include "tools/option_checks.h"
#include "tools/param_options.h"
#include "tools/plugin_setup.h"
#include "tools/progress.h"
#include "tools/render.h"

namespace olvenna::cli {
namespace {

struct RenderOptions {
  std::string in, out, stateFile;
  ParamOptions params;
  FormatOptions format;
  long block = 512;
  // Below zero means that --tail was not given. The option admits only 0 to 600, so a user cannot
  // enter this value, and 0 stays free to mean no tail at all.
  double tailSeconds = -1;
};

int Run(const RenderOptions& o) {
  std::string error;
  OutputFormat format;
  if (!OutputSeparate(o.out, {o.in, o.stateFile}, error)) return Fail(error);
  if (!o.format.Resolve(o.out, "wav", format, error)) return Fail(error);
  if (!OutputWritable(o.out, error)) return Fail(error);

  Audio in;
  if (!ReadAudio(o.in, in, error)) return Fail(error);
  // Replaced samples bring only a warning, and the render goes on with the repaired input.
  if (const std::string replaced = GuardSamples(in); !replaced.empty()) Warn("'" + o.in + "' " + replaced);
  if (in.channels > 2)
    return Fail("'" + o.in + "' has " + std::to_string(in.channels) + " channels; use a mono or stereo file");
  // The rate comes from the file, so no option check could cover it. The block size has been
  // checked by its option, which is why the message speaks of the rate alone.
  if (!IPlugBase::IsSupportedSetup(in.rate, int(o.block)))
    return Fail("'" + o.in + "' is at " + std::to_string(in.rate) + " Hz; rates of 8000 to 768000 Hz work");
  if (!CheckEncodable(format, in.rate, in.channels, o.out, error)) return Fail(error);

  Olvenna plug;
  // The order of these steps matters. The settings go in before the rate and block size are
  // announced, as when a host opens a project, and the pending response is completed before
  // Render, which takes the length of the tail from ActiveIrLength.
  if (!ConfigurePlugin(plug, o.stateFile, o.params, error)) return Fail(error);
  plug.PrepareToProcess(in.rate, int(o.block));
  plug.CompletePendingIr();
  const Audio out = Render(plug, in, int(o.block), o.tailSeconds);
  if (!WriteAudio(o.out, out, format, error)) return Fail(error);
  Report("wrote %s: %d channel(s), %ld frames at %d Hz (%.2f s, impulse response %.2f s), %s\n", o.out.c_str(),
         out.channels, out.frames, out.rate, double(out.frames) / out.rate, double(plug.ActiveIrLength()) / out.rate,
         Describe(format).c_str());
  return 0;
}

}  // namespace

// The plug-in has no latency: output frame n is the response to input frames
// up to n, so the file needs no shift to be time-aligned.
Audio Render(Olvenna& plug, const Audio& in, int block, double tailSeconds) {
  const long delayMs = long(plug.GetParam(kTimeDelay)->Value()) +
                       std::labs(long(plug.GetParam(kStereoHaas)->Value()));
  // The whole tail: the response and the longest delay, whatever the block.
  const long fullTail = plug.ActiveIrLength() + (delayMs * in.rate + 999) / 1000;
  // A tail of 0 counts as given; only a negative value selects the full one. At 48000 Hz, 0.5
  // seconds gives 24000 frames.
  const long tail = tailSeconds >= 0 ? long(tailSeconds * in.rate) : fullTail;

  Audio out;
  out.rate = in.rate;
  out.channels = in.channels;
  const size_t nb = static_cast<size_t>(block);
  std::vector<double> il(nb), ir(nb), ol(nb), orr(nb);
  // The plug-in is handed two channels each way even for a mono file. The right input is then
  // silence and the right output is left out of the result.
  double* ins[2] = {il.data(), ir.data()};
  double* outs[2] = {ol.data(), orr.data()};
  const long total = in.frames + tail;
  Progress progress("rendering", total);
  for (long pos = 0; pos < total; pos += block) {
    // The last block may be short: a total of 1300 frames in blocks of 512 runs as 512, 512 and
    // 276. No padding is needed, as ProcessBlock is told the count.
    const int n = int(std::min<long>(block, total - pos));
    for (int i = 0; i < n; ++i) {
      const long f = pos + i;
      // Silence after the end of the input lets the reverb ring out through the tail.
      il[size_t(i)] = f < in.frames ? in.At(f, 0) : 0.0;
      ir[size_t(i)] = f < in.frames && in.channels > 1 ? in.At(f, 1) : 0.0;
    }
    plug.ProcessBlock(ins, outs, n);
    for (int i = 0; i < n; ++i) {
      out.samples.push_back(float(ol[size_t(i)]));
      if (in.channels > 1) out.samples.push_back(float(orr[size_t(i)]));
    }
    progress.Update(pos);
  }
  // Counted from the samples gathered, left and right interleaved, so it agrees with what was
  // stored.
  out.frames = long(out.samples.size()) / out.channels;
  return out;
}

Command AddRender(CLI::App& app) {
  // The parser's bindings and the returned action both use this object after the function has
  // returned; the action's copy of the pointer keeps it alive.
  auto o = std::make_shared<RenderOptions>();
  CLI::App* c = app.add_subcommand("render", "Render a file through the plug-in, with its tail");
  c->footer(
      "The plug-in is driven as a host opening a project drives it: the state, the preset and the --set values "
      "are applied in that order, then the sample rate and block size are announced. The output is time-aligned "
      "with the input and as long as the input plus the tail.");
  c->add_option("IN", o->in, "Input, mono or stereo, in any format libsndfile reads")->required()->type_name("FILE");
  // The endings are written out by hand here, so a format added to the table in audio_format.cpp
  // has to be added to this text too.
  c->add_option("OUT", o->out,
                "Output; its ending chooses the format: .wav .flac .ogg .opus .aif .aiff .caf .w64 .mp3 "
                "(none: WAV); '-' for standard output")
      ->required()
      ->type_name("FILE");
  o->params.AddTo(*c);
  c->add_option("--state", o->stateFile, "State to restore first, as 'olvenna state' writes it")->type_name("FILE");
  c->add_option("--block", o->block, "Host block size, 1 to 65536 samples (default 512)")
      ->type_name("N")
      ->check(WholeNumber(1, 65536, "samples"));
  c->add_option("--tail", o->tailSeconds,
                "Tail after the input, 0 to 600 seconds (default: the whole response and the longest delay)")
      ->type_name("SECONDS")
      ->check(Number(0, 600, "seconds"));
  o->format.AddTo(*c, false);
  return {c, [o] { return Run(*o); }};
}

}  // namespace olvenna::cli
