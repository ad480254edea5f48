/*
 * Measures the impulse-response display apart from the editor: the CPU time of an update and of
 * redraws at two content scales, and the heap it keeps. Measure synthesises a preset's response,
 * times updates on a separate display through DisplayUpdateSeconds, then builds a second display
 * inside a bare IGraphics for memory and redraws. The order there matters, since the memory
 * reading must enclose only the display's construction and the first frame after a scale change
 * can be caught only once. RunDisplayBench does this for two sample rates and checks the limits.
 */
#include "bench/display_bench.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/cpu_timer.h"
#include "editor/editor_layout.h"
#include "editor/ir_display.h"
#include "graphics/igraphics.h"
#include "graphics/no_param_delegate.h"
#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "synth/ir_job.h"

namespace olvenna::bench {
namespace {

std::unique_ptr<IOlvennaWaveformSpectrogram> MakeDisplay(int sampleRate, const AlignedVector<float>& ir) {
  return std::make_unique<IOlvennaWaveformSpectrogram>(layout::kDisplayRect, layout::kWaveRect, layout::kSpecRect,
                                                       layout::DisplayText(), sampleRate, ir);
}

// Bytes the allocator hands out, small blocks and mapped ones alike.
long AllocatedBytes() {
  // mallinfo2 counts blocks that malloc maps on their own in hblkhd, not in uordblks, so large
  // buffers would be missed without the second term. The result is signed because callers subtract
  // two readings.
  const struct mallinfo2 m = mallinfo2();
  return long(m.uordblks + m.hblkhd);
}

AlignedVector<float> PresetResponse(int slot, int sampleRate) {
  return SynthesiseResponse(IrInputsFromParams(FactoryPresetAt(slot).mValues, sampleRate, 512));
}

// CPU milliseconds of one redraw of the display alone (its area painted,
// then the display drawn): the median and the worst of `count`.
void RedrawMs(IOlvennaWaveformSpectrogram* display, IGraphics& g, int count, double& median, double& worst) {
  // count must be at least 1, since the worst is read through max_element.
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    // Marked again on each pass, before the clock starts, so that each timed Tick has the display
    // to redraw.
    display->MarkDirty();
    const double t0 = ThreadCpuSeconds();
    g.Tick();
    ms.push_back((ThreadCpuSeconds() - t0) * 1e3);
  }
  median = Median(ms);
  worst = *std::max_element(ms.begin(), ms.end());
}

struct DisplayFigures {
  long samples = 0;
  double updateMs = 0.0;
  double redrawMs = 0.0, redrawWorstMs = 0.0;
  double memoryMb = 0.0;
  // At content scale 2: the first frame after the change (the picture made
  // again at that scale, everything redrawn), then redraws as above.
  double rescaleMs = 0.0;
  double scaledRedrawMs = 0.0, scaledRedrawWorstMs = 0.0;
};

DisplayFigures Measure(int slot, int sampleRate, int repeats) {
  DisplayFigures f;
  const AlignedVector<float> ir = PresetResponse(slot, sampleRate);
  f.samples = long(ir.size());
  f.updateMs = DisplayUpdateSeconds(sampleRate, ir, repeats) * 1e3;

  NoParamDelegate params;
  IGraphics g(params, layout::kWidth, layout::kHeight);
  // Read after the response and the graphics exist, so the difference holds what building the
  // display leaves allocated and nothing of theirs.
  const long before = AllocatedBytes();
  auto display = MakeDisplay(sampleRate, ir);
  f.memoryMb = double(AllocatedBytes() - before) / (1024.0 * 1024.0);
  // Ownership moves to g, so the raw pointer is good only while g lives.
  auto* attached = static_cast<IOlvennaWaveformSpectrogram*>(g.AttachControl(std::move(display)));
  // Drawn once untimed, which keeps first-draw work out of the redraw figures.
  g.DrawAll();
  RedrawMs(attached, g, 100, f.redrawMs, f.redrawWorstMs);
  g.SetScale(2.0);
  // This Tick is timed alone because it carries the one-off work of the new scale; within the 100
  // redraws below it would distort the worst value.
  const double t0 = ThreadCpuSeconds();
  g.Tick();
  f.rescaleMs = (ThreadCpuSeconds() - t0) * 1e3;
  RedrawMs(attached, g, 100, f.scaledRedrawMs, f.scaledRedrawWorstMs);
  return f;
}

}  // namespace

double DisplayUpdateSeconds(int sampleRate, const AlignedVector<float>& ir, int repeats) {
  auto display = MakeDisplay(sampleRate, AlignedVector<float>{1.0f});
  std::vector<double> seconds;
  for (int rep = 0; rep < std::max(1, repeats); ++rep) {
    // Back to a one-sample response, outside the timed span, so that each timed update replaces a
    // different response instead of repeating the one already shown.
    display->UpdateImpulseResponse(sampleRate, AlignedVector<float>{1.0f});
    const double t0 = ThreadCpuSeconds();
    display->UpdateImpulseResponse(sampleRate, ir);
    seconds.push_back(ThreadCpuSeconds() - t0);
  }
  return Median(seconds);
}

bool RunDisplayBench(int slot, int repeats, std::string& report) {
  const std::string_view name = FactoryPresetAt(slot).mName;
  char line[512];
  // The name is a string_view, which need not end in a null character, so its length is passed
  // along.
  std::snprintf(line, sizeof line,
                "## Impulse-response display, longest factory response (preset %d \"%.*s\")\n\n"
                "| rate | samples | update (analysis + picture), CPU ms | redraw, CPU ms (median / worst) "
                "| display memory MB | scale 2: first frame, CPU ms | scale 2: redraw, CPU ms (median / worst) |\n"
                "|---|---|---|---|---|---|---|\n",
                slot, int(name.size()), name.data());
  report += line;
  bool met = true;
  for (int rate : {48000, 96000}) {
    const DisplayFigures f = Measure(slot, rate, repeats);
    std::snprintf(line, sizeof line, "| %d | %ld | %.1f | %.3f / %.3f | %.1f | %.1f | %.3f / %.3f |\n", rate,
                  f.samples, f.updateMs, f.redrawMs, f.redrawWorstMs, f.memoryMb, f.rescaleMs, f.scaledRedrawMs,
                  f.scaledRedrawWorstMs);
    report += line;
    std::fputs(line, stdout);
    // The update limit applies at 48 kHz only; the 96 kHz figure is reported without one. The
    // redraw and memory limits below hold for both rates.
    if (rate == 48000 && f.updateMs > 60.0) met = false;
    if (f.redrawMs > 2.0 || f.scaledRedrawMs > 2.0 || f.memoryMb > 40.0) met = false;
  }
  report += std::string(
                "\nTargets: update at 48 kHz <= 60 ms, redraw <= 2 ms (both scales), display memory <= 40 MB: ") +
            (met ? "met" : "NOT met") + ".\n\n";
  return met;
}

}  // namespace olvenna::bench
