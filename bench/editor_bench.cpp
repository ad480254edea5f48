/*
 * Measures what the plug-in's editor costs: the first and later builds, full redraws, frames with
 * and without a changed knob, and heap use. Measure works on one plug-in instance and depends on
 * its order, because the first build is the only one that pays for decoding images and loading the
 * font. A display is then attached so that the redraws include it, and it is detached from the
 * plug-in before the editor that owns it goes away. RunEditorBench compares four of the six
 * figures with limits.
 */
#include "bench/editor_bench.h"

#include <malloc.h>

#include <algorithm>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/cpu_timer.h"
#include "editor/editor_layout.h"
#include "editor/ir_display.h"
#include "editor/olvenna_editor.h"
#include "engine/default_setup.h"
#include "plugin/olvenna.h"

namespace olvenna::bench {

namespace {

// Heap in use, including blocks mapped on their own (surfaces, images).
double HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks) + double(m.hblkhd);
}

// Times are in seconds and memory is in bytes; they are converted only when printed.
struct Figures {
  double firstBuild = 0, build = 0, fullRedraw = 0, knobFrame = 0, idleFrame = 0, memory = 0;
};

Figures Measure(int repetitions) {
  Figures f;
  Olvenna plug;
  // The first editor of a process decodes the images and loads the font.
  double heap0 = HeapBytes();
  // Holds as a first build only if nothing in the process has created an editor before this point.
  double t0 = ThreadCpuSeconds();
  auto editor = std::make_unique<OlvennaEditor>(plug);
  f.firstBuild = ThreadCpuSeconds() - t0;
  // Drawn before the heap is read, so memory includes what the first draw allocates. The plug-in
  // itself is left out, as it was built before heap0 was taken.
  editor->Graphics().DrawAll();
  f.memory = HeapBytes() - heap0;
  // The full editor redraws with the display showing the default response
  // (a new block size makes the plug-in compute it again, now displayed).
  auto display = std::make_unique<IOlvennaWaveformSpectrogram>(layout::kDisplayRect, layout::kWaveRect,
                                                               layout::kSpecRect, layout::DisplayText(),
                                                               kDefaultSampleRate, AlignedVector<float>{1.0f});
  // The plug-in gets a plain pointer while the next line hands ownership to the editor; moving the
  // unique_ptr does not move the display, so the pointer stays valid.
  plug.SetDisplay(display.get());
  editor->AttachDisplay(std::move(display));
  plug.PrepareToProcess(kDefaultSampleRate,
                        plug.InternalBlockSize() == kDefaultBlockSize ? kDefaultBlockSize / 2 : kDefaultBlockSize);

  std::vector<double> builds, redraws, knob, idle;
  for (int i = 0; i < repetitions * 5; ++i) {
    t0 = ThreadCpuSeconds();
    // Destroyed at the end of each pass, after the clock has been read, so tearing an editor down
    // is not counted.
    OlvennaEditor another(plug);
    builds.push_back(ThreadCpuSeconds() - t0);
  }
  IGraphics& g = editor->Graphics();
  for (int i = 0; i < repetitions * 20; ++i) {
    t0 = ThreadCpuSeconds();
    g.DrawAll();
    redraws.push_back(ThreadCpuSeconds() - t0);
  }
  for (int i = 0; i < repetitions * 100; ++i) {
    // Runs through 0.00 to 0.99 and wraps, so successive values differ and the first Tick has a
    // change to show. The second Tick follows with no change in between and gives the idle frame.
    plug.SetParameterFromNormalised(kMix, (i % 100) / 100.0);  // as host automation does
    t0 = ThreadCpuSeconds();
    g.Tick();
    knob.push_back(ThreadCpuSeconds() - t0);
    t0 = ThreadCpuSeconds();
    g.Tick();
    idle.push_back(ThreadCpuSeconds() - t0);
  }
  f.build = Median(builds);
  f.fullRedraw = Median(redraws);
  f.knobFrame = Median(knob);
  f.idleFrame = Median(idle);
  // The editor is destroyed before the plug-in, in reverse order of declaration, and takes the
  // display with it; without this the plug-in would keep a dangling pointer.
  plug.SetDisplay(nullptr);
  return f;
}

}  // namespace

bool RunEditorBench(int repetitions, std::string& report) {
  // At least one repetition, so that none of the medians is taken over an empty list.
  const Figures f = Measure(std::max(repetitions, 1));
  auto met = [](bool ok) { return ok ? "met" : "NOT met"; };
  // Limits in the units of Figures: 0.030 s is 30 ms and 0.0003 s is 0.3 ms. Later builds and idle
  // frames are reported without a limit.
  const bool build = f.firstBuild <= 0.030, redraw = f.fullRedraw <= 0.004, knob = f.knobFrame <= 0.0003,
             memory = f.memory <= 10.0 * 1024 * 1024;
  char text[1600];
  std::snprintf(text, sizeof text,
                "## Editor (960 x 600, CPU time, median)\n\n"
                "| what | time | target |\n|---|---|---|\n"
                "| first editor of the process (images decoded, font loaded) | %.2f ms | <= 30 ms: %s |\n"
                "| another editor (images cached) | %.2f ms | |\n"
                "| full redraw, display included | %.3f ms | <= 4 ms: %s |\n"
                "| frame with one knob changed by the host | %.3f ms | <= 0.3 ms: %s |\n"
                "| frame with nothing changed | %.4f ms | |\n"
                "| memory of the first editor (heap, surface and images) | %.1f MB | <= 10 MB: %s |\n\n",
                f.firstBuild * 1e3, met(build), f.build * 1e3, f.fullRedraw * 1e3, met(redraw), f.knobFrame * 1e3,
                met(knob), f.idleFrame * 1e3, f.memory / (1024.0 * 1024.0), met(memory));
  report += text;
  std::fputs(text, stdout);
  return build && redraw && knob && memory;
}

}  // namespace olvenna::bench
