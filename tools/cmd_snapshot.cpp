// olvenna snapshot: the editor as it would appear for a given state of the
// plug-in, drawn offscreen and written as a PNG of 960 × 600 pixels times
// the content scale (what a host with that scale factor shows).

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "editor/editor_layout.h"
#include "editor/ir_display.h"
#include "editor/olvenna_editor.h"
#include "engine/default_setup.h"
#include "graphics/igraphics.h"
#include "plugin/olvenna.h"
#include "tools/audio_file.h"
#include "tools/commands.h"
#include "tools/output_file.h"
#include "tools/option_checks.h"
#include "tools/param_options.h"
#include "tools/parse_number.h"
#include "tools/plugin_setup.h"

namespace olvenna::cli {
namespace {

struct SnapshotOptions {
  ParamOptions params;
  std::string stateFile, out, hover;
  long rate = 0;  // 0: the host has not announced one
  double scale = 1.0;
};

// "X,Y" inside the window.
bool ParseHover(const std::string& v, long& x, long& y) {
  const size_t comma = v.find(',');
  return comma != std::string::npos && ParseInt(v.substr(0, comma), x) && ParseInt(v.substr(comma + 1), y) &&
         x >= 0 && x < layout::kWidth && y >= 0 && y < layout::kHeight;
}

// The plug-in lets go of the display before the editor that owns it goes.
class AttachedDisplay {
 public:
  AttachedDisplay(Olvenna& plug, OlvennaEditor& editor) : mPlug(plug) {
    auto display = std::make_unique<IOlvennaWaveformSpectrogram>(
        layout::kDisplayRect, layout::kWaveRect, layout::kSpecRect, layout::DisplayText(), int(plug.GetSampleRate()),
        AlignedVector<float>{1.0f});
    plug.SetDisplay(display.get());
    editor.AttachDisplay(std::move(display));
  }
  ~AttachedDisplay() { mPlug.SetDisplay(nullptr); }

 private:
  Olvenna& mPlug;
};

int Run(const SnapshotOptions& o) {
  std::string error;
  if (!OutputSeparate(o.out, {o.stateFile}, error) || !OutputWritable(o.out, error)) return Fail(error);
  long hoverX = 0, hoverY = 0;
  if (!o.hover.empty()) ParseHover(o.hover, hoverX, hoverY);

  Olvenna plug;
  if (!ConfigurePlugin(plug, o.stateFile, o.params, error)) return Fail(error);
  OlvennaEditor editor(plug);
  AttachedDisplay display(plug, editor);
  // In a host the display exists before the first response is computed. Here
  // the plug-in made its response before the display was attached, so a new
  // processing set-up (another block size, which does not change the
  // response) makes it compute the response again, now shown.
  const int block = plug.InternalBlockSize() == kDefaultBlockSize ? kDefaultBlockSize / 2 : kDefaultBlockSize;
  plug.PrepareToProcess(o.rate > 0 ? double(o.rate) : double(kDefaultSampleRate), block);
  plug.CompletePendingIr();

  IGraphics& g = editor.Graphics();
  g.SetScale(o.scale);
  g.DrawAll();
  if (!o.hover.empty()) {
    g.OnMouseMove(int(hoverX), int(hoverY), IMouseMod());
    g.Tick();
  }
  std::vector<unsigned char> png;
  if (!g.EncodePng(png)) return Fail("could not encode the picture");
  if (!WriteBytes(o.out, png.data(), png.size(), error)) return Fail(error);
  Report("wrote %s: %d x %d PNG\n", o.out.c_str(), g.PixelWidth(), g.PixelHeight());
  return 0;
}

}  // namespace

Command AddSnapshot(CLI::App& app) {
  auto o = std::make_shared<SnapshotOptions>();
  CLI::App* c = app.add_subcommand("snapshot", "Draw the editor for a state; write it as a PNG");
  c->footer(
      "The picture is 960 x 600 pixels times the content scale, drawn at that scale, with the impulse-response "
      "display as the plug-in shows it.");
  o->params.AddTo(*c);
  c->add_option("--state", o->stateFile, "State to restore first, as 'olvenna state' writes it")->type_name("FILE");
  c->add_option("--rate", o->rate,
                "Sample rate the host announces, 8000 to 768000 Hz (default: none, " +
                    std::to_string(kDefaultSampleRate) + " shown)")
      ->type_name("HZ")
      ->check(WholeNumber(8000, 768000, "Hz"));
  c->add_option("--hover", o->hover, "The mouse over this point of the window, in editor pixels")
      ->type_name("X,Y")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            long x = 0, y = 0;
            return ParseHover(text, x, y) ? "" : "takes X,Y inside the 960 x 600 window, got '" + text + "'";
          },
          ""));
  c->add_option("--scale", o->scale, "The host's content scale, 1 to 3 (default 1)")
      ->type_name("S")
      ->check(Number(IGraphics::kMinScale, IGraphics::kMaxScale, ""));
  c->add_option("--out", o->out, "Output PNG; '-' for standard output")->required()->type_name("FILE.png");
  return {c, [o] { return Run(*o); }};
}

}  // namespace olvenna::cli
