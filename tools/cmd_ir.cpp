// olvenna ir: synthesises the impulse response for a set of parameters and
// writes one stage of it.

#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>

#include "framework/iplug_base.h"
#include "plugin/olvenna.h"
#include "synth/ir_job.h"
#include "tools/audio_file.h"
#include "tools/commands.h"
#include "tools/option_checks.h"
#include "tools/param_options.h"
#include "tools/plugin_setup.h"

namespace olvenna::cli {
namespace {

// Holds the defaults that apply when an option is left out. There is none for the output name,
// which the parser requires.
struct IrOptions {
  ParamOptions params;
  FormatOptions format;
  long rate = 48000, block = 512;
  std::string stage = "final", out, stateFile;
  bool verbose = false;
};

void PrintSummary(const char* stage, const AlignedVector<float>& ir, int rate) {
  float peak = 0.0f;
  // Summed in double, since a long quiet tail adds terms so small that a float total would lose
  // them.
  double energy = 0.0;
  for (float v : ir) {
    peak = std::max(peak, std::fabs(v));
    energy += double(v) * v;
  }
  Report("%s: %zu samples (%.3f s at %d Hz), peak %.6g, energy %.6g\n", stage, ir.size(), double(ir.size()) / rate,
         rate, double(peak), energy);
}

int Run(const IrOptions& o) {
  std::string error;
  OutputFormat format;
  if (!OutputSeparate(o.out, {o.stateFile}, error)) return Fail(error);
  // With no fallback, a name without an ending is refused unless --format is given; render and
  // convolve would write a WAV there.
  if (!o.format.Resolve(o.out, "", format, error)) return Fail(error);
  // The rate comes from the options and the output is mono, so this can be settled before any
  // synthesis, unlike in the commands that must read a file first.
  if (!CheckEncodable(format, int(o.rate), 1, o.out, error)) return Fail(error);
  if (!OutputWritable(o.out, error)) return Fail(error);

  // The values as the plug-in holds them after the state, the preset and
  // the --set values: the response `render` would use.
  ParamValues values;
  {
    // The plug-in object is needed only for its parameter values, so it lives in a block of its
    // own and is gone before the job starts.
    Olvenna plug;
    if (!ConfigurePlugin(plug, o.stateFile, o.params, error)) return Fail(error);
    // Values are stored by parameter index, so values[i] must belong to parameter i when
    // IrInputsFromParams reads them.
    for (int i = 0; i < kParamCount; ++i) values[size_t(i)] = plug.GetParam(i)->Value();
  }
  const IrJobInputs in = IrInputsFromParams(values, int(o.rate), int(o.block));

  GeneratorSlot generator;
  EngineList engines;
  IrJobCapture capture;
  IrJobTimes times;
  RunIrJob(generator, in, engines, nullptr, &capture, &times);

  // A reference into capture, which therefore has to outlive it. The option check admits just four
  // stage names, so the last branch means "final"; a new stage needs a branch here as well as an
  // entry in that check.
  const AlignedVector<float>& ir = o.stage == "raw"         ? capture.raw
                                   : o.stage == "decayed"   ? capture.decayed
                                   : o.stage == "generator" ? capture.generator
                                                            : capture.final;
  // Has to come before the summary and the write, which would otherwise deal with a response of no
  // samples.
  if (ir.empty()) return Fail("stage '" + o.stage + "' does not exist when no room is enabled; use --stage final");
  if (o.verbose) {
    PrintSummary(o.stage.c_str(), ir, int(o.rate));
    if (capture.radius > 0)
      Report("room radius R %d m, raw envelope N %d samples\n", capture.radius, capture.rawLength);
    // The times are held in seconds and scaled for printing: 0.0125 shows as 12.5.
    Report(
        "time (ms, elapsed): room table %.1f, envelope %.1f, decay %.1f, trim %.1f, post-processing %.1f, "
        "engines %.1f\n",
        times.generator.roomTableWall * 1e3, times.generator.envelopeWall * 1e3, times.generator.decayWall * 1e3,
        times.generator.trimWall * 1e3, times.post * 1e3, times.engines * 1e3);
  }

  Audio a;
  a.rate = int(o.rate);
  a.channels = 1;
  // With one channel, frames and samples are the same count.
  a.frames = long(ir.size());
  a.samples.assign(ir.begin(), ir.end());
  if (!WriteAudio(o.out, a, format, error)) return Fail(error);
  Report("wrote %s (%s)\n", o.out.c_str(), Describe(format).c_str());
  return 0;
}

}  // namespace

Command AddIr(CLI::App& app) {
  // Shared with the returned action, because the options bound below are filled in when the
  // command line is parsed, after this function has ended.
  auto o = std::make_shared<IrOptions>();
  CLI::App* c = app.add_subcommand("ir", "Synthesise the impulse response; write a stage");
  o->params.AddTo(*c);
  c->add_option("--state", o->stateFile, "State to restore first, as 'olvenna state' writes it")->type_name("FILE");
  // The check takes its limits from IPlugBase but the help text spells them out, so a change to
  // those constants has to be repeated in the text.
  c->add_option("--rate", o->rate, "Sample rate, 8000 to 768000 Hz (default 48000)")
      ->type_name("HZ")
      ->check(WholeNumber(long(IPlugBase::kMinSampleRate), long(IPlugBase::kMaxSampleRate), "Hz"));
  c->add_option("--block", o->block, "Block size the engines are built for, 1 to 65536 samples (default 512)")
      ->type_name("N")
      ->check(WholeNumber(1, 65536, "samples"));
  c->add_option("--stage", o->stage,
                "Stage to write: raw (room model), decayed, generator (the generator's output) or final "
                "(after post-processing; default)")
      ->type_name("STAGE")
      ->check(OneOf({"raw", "decayed", "generator", "final"}));
  // Passing true also offers raw floats, as --format f32 or a name ending in .f32.
  o->format.AddTo(*c, true);
  c->add_option("--out", o->out,
                "Output; its ending chooses the format, as for render, or .f32 for raw little-endian floats; "
                "'-' for standard output, with --format")
      ->required()
      ->type_name("FILE");
  c->add_flag("--verbose", o->verbose, "Also print the stage's length, peak and energy, and the time each step took");
  return {c, [o] { return Run(*o); }};
}

}  // namespace olvenna::cli
