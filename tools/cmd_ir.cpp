// olvenna ir: synthesises the impulse response for a set of parameters and
// writes one stage of it; olvenna presets / params list the built-in data.

#include <cmath>
#include <cstdio>

#include "framework/iplug_base.h"
#include "plugin/factory_presets.h"
#include "synth/ir_job.h"
#include "tools/arg_parse.h"
#include "tools/audio_file.h"
#include "tools/commands.h"
#include "tools/param_options.h"

namespace olvenna::cli {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void PrintSummary(const char* stage, const AlignedVector<float>& ir, int rate) {
  float peak = 0.0f;
  double energy = 0.0;
  for (float v : ir) {
    peak = std::max(peak, std::fabs(v));
    energy += double(v) * v;
  }
  Report("%s: %zu samples (%.3f s at %d Hz), peak %.6g, energy %.6g\n", stage, ir.size(),
              double(ir.size()) / rate, rate, double(peak), energy);
}

}  // namespace

int RunIr(const Args& args) {
  ParamOptions params;
  long rate = 48000, block = 512;
  std::string stage = "final", out, format;
  std::string error;
  for (size_t i = 0; i < args.size(); ++i) {
    bool taken = false;
    if (!params.Take(args, i, taken, error)) return Fail(error);
    if (taken) continue;
    const std::string& a = args[i];
    if (i + 1 >= args.size() || a.rfind("--", 0) != 0) return Fail("unexpected argument '" + a + "'");
    const std::string& v = args[++i];
    if (a == "--rate") {
      if (!ParseInt(v, rate) || rate < long(IPlugBase::kMinSampleRate) || rate > long(IPlugBase::kMaxSampleRate))
        return Fail("--rate must be 8000 to 768000 Hz");
    } else if (a == "--block") {
      if (!ParseInt(v, block) || block < 1 || block > 65536) return Fail("--block must be 1 to 65536 samples");
    } else if (a == "--stage") {
      if (v != "raw" && v != "decayed" && v != "generator" && v != "final")
        return Fail("--stage must be raw, decayed, generator or final");
      stage = v;
    } else if (a == "--format") {
      if (v != "wav" && v != "f32") return Fail("--format must be wav or f32");
      format = v;
    } else if (a == "--out") {
      out = v;
    } else {
      return Fail("unknown option '" + a + "'");
    }
  }
  if (out.empty()) return Fail("--out FILE is required (a .wav or .f32 name, or '-' with --format)");
  if (format.empty() && EndsWith(out, ".wav")) format = "wav";
  if (format.empty() && EndsWith(out, ".f32")) format = "f32";
  if (format.empty()) return Fail("--out must name a .wav or .f32 file, or give --format wav|f32");
  if (!OutputWritable(out, error)) return Fail(error);

  ParamValues values;
  if (!params.Resolve(values, error)) return Fail(error);
  const IrJobInputs in = IrInputsFromParams(values, int(rate), int(block));

  GeneratorSlot generator;
  EngineList engines;
  IrJobCapture capture;
  IrJobTimes times;
  RunIrJob(generator, in, engines, nullptr, &capture, &times);

  const AlignedVector<float>& ir = stage == "raw" ? capture.raw
                                 : stage == "decayed" ? capture.decayed
                                 : stage == "generator" ? capture.generator
                                                        : capture.final;
  if (ir.empty()) return Fail("stage '" + stage + "' does not exist when no room is enabled; use --stage final");
  PrintSummary(stage.c_str(), ir, int(rate));
  if (capture.radius > 0) Report("room radius R %d m, raw envelope N %d samples\n", capture.radius, capture.rawLength);
  Report("time (ms, elapsed): room table %.1f, envelope %.1f, decay %.1f, trim %.1f, post-processing %.1f, "
              "engines %.1f\n",
              times.generator.roomTableWall * 1e3, times.generator.envelopeWall * 1e3,
              times.generator.decayWall * 1e3, times.generator.trimWall * 1e3, times.post * 1e3,
              times.engines * 1e3);

  bool ok;
  if (format == "wav") {
    Audio a;
    a.rate = int(rate);
    a.channels = 1;
    a.frames = long(ir.size());
    a.samples.assign(ir.begin(), ir.end());
    ok = WriteFloatWav(out, a, error);
  } else {
    ok = WriteRawFloat(out, std::vector<float>(ir.begin(), ir.end()), error);
  }
  if (!ok) return Fail(error);
  Report("wrote %s\n", out.c_str());
  return 0;
}

int RunPresets(const Args& args) {
  if (!args.empty()) return Fail("'olvenna presets' takes no arguments");
  int i = 0;
  for (const FactoryPreset& p : FactoryPresets()) std::printf("%2d  %.*s\n", i++, int(p.mName.size()), p.mName.data());
  return 0;
}

int RunParams(const Args& args) {
  if (!args.empty()) return Fail("'olvenna params' takes no arguments");
  std::printf("%-5s %-26s %-8s %-8s %-8s %-6s %s\n", "index", "name", "min", "max", "default", "step", "label");
  int i = 0;
  for (const ParamSpec& p : AllParams())
    std::printf("%-5d %-26s %-8g %-8g %-8g %-6g %.*s\n", i++, p.mName.c_str(), p.mMin, p.mMax, p.mDefault, p.mStep,
                int(p.mLabel.size()), p.mLabel.data());
  return 0;
}

}  // namespace olvenna::cli
