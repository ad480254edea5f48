// olvenna snapshot: the editor as it would appear for a given state of the
// plug-in, drawn offscreen and written as a PNG of 960 × 600 pixels times
// the content scale (what a host with that scale factor shows).

#include <cstdio>

#include "editor/editor_layout.h"
#include "editor/ir_display.h"
#include "editor/olvenna_editor.h"
#include "plugin/olvenna.h"
#include "tools/arg_parse.h"
#include "tools/audio_file.h"
#include "tools/commands.h"
#include "tools/output_file.h"
#include "tools/param_options.h"

namespace olvenna::cli {
namespace {

constexpr const char* kUsage =
    "usage: olvenna snapshot [--preset NAME|INDEX] [--set INDEX=VALUE]... [--state FILE] [--rate HZ] "
    "[--hover X,Y] [--scale S] --out FILE.png";

struct SnapshotOptions {
  ParamOptions params;
  std::string stateFile, out;
  long rate = 0;  // 0: the host has not announced one
  bool hover = false;
  long hoverX = 0, hoverY = 0;
  double scale = 1.0;
};

bool ParseHover(const std::string& v, SnapshotOptions& o) {
  const size_t comma = v.find(',');
  if (comma == std::string::npos) return false;
  if (!ParseInt(v.substr(0, comma), o.hoverX) || !ParseInt(v.substr(comma + 1), o.hoverY)) return false;
  o.hover = true;
  return o.hoverX >= 0 && o.hoverX < layout::kWidth && o.hoverY >= 0 && o.hoverY < layout::kHeight;
}

bool ParseOptions(const Args& args, SnapshotOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    bool taken = false;
    if (!o.params.Take(args, i, taken, error)) return false;
    if (taken) continue;
    const std::string& a = args[i];
    if (a != "--state" && a != "--rate" && a != "--hover" && a != "--scale" && a != "--out") {
      error = "unexpected argument '" + a + "'; " + kUsage;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    const std::string& v = args[++i];
    if (a == "--state") {
      o.stateFile = v;
    } else if (a == "--out") {
      o.out = v;
    } else if (a == "--rate") {
      if (!ParseInt(v, o.rate) || o.rate < 8000 || o.rate > 768000) {
        error = "--rate must be 8000 to 768000 Hz";
        return false;
      }
    } else if (a == "--scale") {
      if (!ParseDouble(v, o.scale) || !(o.scale >= 1.0 && o.scale <= 3.0)) {
        error = "--scale must be 1 to 3 (the host's content scale), got '" + v + "'";
        return false;
      }
    } else if (!ParseHover(v, o)) {
      error = "--hover takes X,Y inside the 960 x 600 window, got '" + v + "'";
      return false;
    }
  }
  if (o.out.empty()) error = kUsage;
  return !o.out.empty();
}

// State, then preset, then single values: the order of a host opening a
// project.
bool Configure(Olvenna& plug, const SnapshotOptions& o, std::string& error) {
  int preset = -1;
  std::vector<std::pair<int, double>> sets;
  if (!o.params.Parse(preset, sets, error)) return false;
  if (!o.stateFile.empty()) {
    std::vector<unsigned char> bytes;
    if (!ReadBytes(o.stateFile, bytes, plug.StateSize(), error)) return false;
    if (bytes.size() != plug.StateSize()) {
      error = "'" + o.stateFile + "' is not an Olvenna state (" + std::to_string(plug.StateSize()) +
              " bytes; 'olvenna state' writes one)";
      return false;
    }
    plug.UnserializeState(bytes.data(), bytes.size());
  }
  if (preset >= 0) plug.RestorePreset(preset);
  for (auto [index, value] : sets) plug.SetParameterValue(index, value);
  return true;
}

// The plug-in lets go of the display before the editor that owns it goes.
class AttachedDisplay {
 public:
  AttachedDisplay(Olvenna& plug, OlvennaEditor& editor) : mPlug(plug) {
    const double rate = plug.GetSampleRate() > 0 ? plug.GetSampleRate() : 44100.0;
    auto display = std::make_unique<IOlvennaWaveformSpectrogram>(
        layout::kDisplayRect, layout::kWaveRect, layout::kSpecRect, layout::DisplayText(), int(rate),
        AlignedVector<float>{1.0f});
    plug.SetDisplay(display.get());
    editor.AttachDisplay(std::move(display));
  }
  ~AttachedDisplay() { mPlug.SetDisplay(nullptr); }

 private:
  Olvenna& mPlug;
};

}  // namespace

int RunSnapshot(const Args& args) {
  SnapshotOptions o;
  std::string error;
  if (!ParseOptions(args, o, error)) return Fail(error);
  if (!OutputWritable(o.out, error)) return Fail(error);
  if (NamesStandardOutput(o.out)) ReportToStandardError();

  Olvenna plug;
  if (!Configure(plug, o, error)) return Fail(error);
  OlvennaEditor editor(plug);
  AttachedDisplay display(plug, editor);
  // In a host the display exists before the first response is computed. Here
  // the plug-in made its response before the display was attached, so a new
  // processing set-up (another block size, which does not change the
  // response) makes it compute the response again, now shown.
  const int block = plug.InternalBlockSize() == 512 ? 256 : 512;
  plug.PrepareToProcess(o.rate > 0 ? double(o.rate) : 44100.0, block);
  plug.CompletePendingIr();

  IGraphics& g = editor.Graphics();
  g.SetScale(o.scale);
  g.DrawAll();
  if (o.hover) {
    g.OnMouseMove(int(o.hoverX), int(o.hoverY), IMouseMod());
    g.Tick();
  }
  std::vector<unsigned char> png;
  if (!g.EncodePng(png)) return Fail("could not encode the picture");
  if (!WriteBytes(o.out, png.data(), png.size(), error)) return Fail(error);
  Report("wrote %s: %d x %d PNG\n", o.out.c_str(), g.PixelWidth(), g.PixelHeight());
  return 0;
}

}  // namespace olvenna::cli
