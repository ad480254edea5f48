// Two proof pictures, read back from the written PNGs: the background with
// every control rectangle outlined, and the editor with the controls drawn
// on it the way they draw themselves, at sample values.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "resources/img/artwork_elements.h"
#include "resources/img/artwork_pictures.h"

namespace olvenna::artwork {

namespace {

// Rebuilds the editor window on an image surface from PNGs already on disk, draws over it and
// writes the result as another PNG. Both public functions start from WindowWithBackground, visit
// the knobs through ForEveryKnob and take the knob, fader and popup boxes from the layout header.
// The image files must therefore exist in dir before either call. Cairo reports an unreadable file
// through the surface's status, not a null pointer, so LoadPng checks it and throws, which stops
// the proof before its own output is written.
Surface LoadPng(const std::string& dir, const ImageSpec& spec) {
  const std::string path = dir + "/" + spec.file;
  Surface s(cairo_image_surface_create_from_png(path.c_str()));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot read " + path);
  return s;
}

// Draws frame i (from 1) of a strip image with its top-left corner at (x, y).
void DrawFrame(cairo_t* cr, const Surface& image, const ImageSpec& spec, int i, double x, double y) {
  const FrameRows rows = StripFrame(spec.height, spec.frames, i);
  // Shifting the image up by rows.top puts the frame's first row on y. For frame 2 of a 45-row
  // strip, top is trunc(22.5 + 0.5) = 23, so image row 23 lands there.
  cairo_set_source_surface(cr, image.get(), x, y - rows.top);
  // The rectangle alone keeps the strip's other frames out of the picture.
  cairo_rectangle(cr, x, y, spec.width, rows.height);
  cairo_fill(cr);
}

Surface WindowWithBackground(const std::string& dir) {
  // The window has 600 rows, so the background's last row falls outside the surface.
  Surface window = NewSurface(CAIRO_FORMAT_ARGB32, kWindowWidth, kBackgroundHeight - 1);
  Context cr = NewContext(window);
  DrawFrame(cr.get(), LoadPng(dir, kBackgroundImage), kBackgroundImage, 1, 0, 0);
  return window;
}

// The rectangle a knob control writes its value text in, for a text size.
Box KnobTextBox(const KnobSpot& k, int textSize) {
  // The cast cuts the fraction off: a knob at y = 149 with 12 px text gives 149 - 6.35 = 142.65,
  // so the box starts at row 142.
  const int top = static_cast<int>(static_cast<float>(k.y) - static_cast<float>(textSize) * 9 / 17);
  return {double(k.x - k.r), double(top), double(k.x + k.r), k.y + 11.0};
}

// Passes each knob with its text size, 12 for the panel knobs and 11 for the reflection knobs.
// WriteEditorProof counts the calls to pick sample values, so a new order changes which knob shows
// which value.
template <typename Each>
void ForEveryKnob(Each each) {
  for (const KnobSpot& k : kTimeKnobs) each(k, 12);
  for (const KnobSpot& k : kMiscKnobs) each(k, 12);
  for (const KnobSpot& k : kFreqKnobs) each(k, 12);
  for (int room = 0; room < kRoomCount; ++room) each(ReflKnob(room), 11);
}

}  // namespace

void WriteOverlayProof(const std::string& dir, const std::string& path) {
  Surface window = WindowWithBackground(dir);
  Context c = NewContext(window);
  cairo_t* cr = c.get();
  ForEveryKnob([&](const KnobSpot& k, int textSize) {
    cairo_arc(cr, k.x, k.y, k.r, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 1, 1, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_arc(cr, k.x, k.y, 0.8 * k.r, 0, 2 * M_PI);  // indicator path
    cairo_set_source_rgba(cr, 0, 1, 1, 0.4);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1, 0, 1, 0.8);
    StrokePixelBox(cr, KnobTextBox(k, textSize));
  });
  for (int k = 0; k < kRoomCount; ++k) {
    cairo_set_source_rgba(cr, 1, 1, 0, 0.9);
    // The Size box ends at RoomY + 2 and the Depth box starts at RoomY, so the two overlap by two
    // rows; separate colours keep their edges apart.
    StrokePixelBox(cr, SizeFaderBox(k));
    cairo_set_source_rgba(cr, 1, 0.3, 0.3, 0.9);
    StrokePixelBox(cr, DepthFaderBox(k));
    cairo_set_source_rgba(cr, 0.3, 1, 0.3, 0.9);
    StrokePixelBox(cr, SwitchBox(k));
  }
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  for (const Box& b : {kFftPopup, kModePopup, kNormPopup}) StrokePixelBox(cr, b);
  cairo_set_source_rgba(cr, 1, 0.6, 0, 0.9);
  for (const Box& b : {kMakerLink, kAboutLink, kForumLink}) StrokePixelBox(cr, b);
  cairo_set_source_rgba(cr, 0.5, 1, 0.2, 0.9);
  for (const Box& b : {kDisplayWave, kDisplaySpec}) StrokePixelBox(cr, b);
  cairo_set_source_rgba(cr, 0.4, 0.6, 1, 0.9);
  for (const Box& b : {kWavePanel, kSpecPanel, kFreqPanel, kTimePanel, kVoomPanel, kMiscPanel}) StrokePixelBox(cr, b);
  WritePng(window, path);
}

namespace {

// Text as the editor's framework draws it: centred on the box, its top at
// the box's top.
void TextFromTop(cairo_t* cr, const Fonts& fonts, const std::string& text, const Box& box, double size, Rgb color,
                 double alpha = 1) {
  fonts.Use(cr, Weight::Regular, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, text.c_str(), &te);
  // Cairo places text by its baseline, so the rounded ascent is added to the box's top. The box's
  // bottom plays no part, and text wider than the box runs over both sides equally.
  cairo_move_to(cr, std::round(box.CenterX() - te.x_advance / 2), box.top + std::round(fe.ascent));
  SetColor(cr, color, alpha);
  cairo_show_text(cr, text.c_str());
  // Showing text leaves a current point behind, and a following cairo_arc would draw a line from
  // it.
  cairo_new_path(cr);
}

void DrawKnob(cairo_t* cr, const Fonts& fonts, const KnobSpot& k, int textSize, double value) {
  // Value 0 lies at 135 degrees, lower left, and 1 at 405, lower right. As y grows downwards, the
  // 270-degree sweep runs clockwise over the top.
  const double angle = 3 * M_PI / 4 + value * (9 * M_PI / 4 - 3 * M_PI / 4);
  const double rho = 0.8 * k.r, dot = rho * 0.15;
  // The dot's centre is cut to whole pixels: the knob at (722, 149) with radius 31 and value 0
  // gives (704.46, 166.54), hence (704, 166).
  const double cx = std::trunc(std::cos(angle) * rho + k.x), cy = std::trunc(std::sin(angle) * rho + k.y);
  cairo_arc(cr, cx, cy, dot, 0, 2 * M_PI);
  SetColor(cr, palette::kAmber);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, dot / 2, 0, 2 * M_PI);
  SetColor(cr, Hex(0x0044ff));
  cairo_fill(cr);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value * 100);
  TextFromTop(cr, fonts, text, KnobTextBox(k, textSize), textSize, Hex(0xffe7a8));
}

void DrawRoomRow(cairo_t* cr, const Fonts& fonts, int k, const Surface& switchImage, const Surface& sizeHandle,
                 const Surface& depthHandle) {
  const double sizeValue[kRoomCount] = {0.1, 0.35, 0.6, 0.85, 1.0};
  const double depthValue[kRoomCount] = {0.0, 0.5, 0.25, 0.75, 0.95};
  const Box sw = SwitchBox(k);
  DrawFrame(cr, switchImage, kRoomSwitchImages[k], k % 3 == 2 ? 1 : 2, sw.left, sw.top);
  const Rgb white{1, 1, 1};
  const int y = RoomY(k);

  const ImageSpec& depth = kDepthHandleImage;
  // 364 is the track length, 484 - 120. Taking off the handle's width keeps its right edge on the
  // track: at 0.5 the offset is trunc(168.5) = 168, so dx is 288.
  const double dx = kTrackLeft + std::trunc((364 - depth.width) * depthValue[k]);
  DrawFrame(cr, depthHandle, depth, 1, dx, y);
  TextFromTop(cr, fonts, std::to_string(int(std::lround(50 * depthValue[k]))),
              {dx, std::trunc(y + 6.0), dx + depth.width, std::trunc(y + 30.0)}, 11, white);

  const ImageSpec& size = kSizeHandleImage;
  const double sx = kTrackLeft + std::trunc((364 - size.width) * sizeValue[k]);
  DrawFrame(cr, sizeHandle, size, 1, sx, y - 24);
  // Maps 0..1 to 3..15: value 0.35 gives 3 + lround(4.2) = 7.
  TextFromTop(cr, fonts, std::to_string(3 + int(std::lround(12 * sizeValue[k]))),
              {sx, std::trunc(y - 24 + 10.4), sx + size.width, std::trunc(y + 2 + 10.4)}, 11, white);
}

// What the display draws for a decaying response of 1.49 s: translucent
// labels and grid, a waveform and an amber spectrogram added to the panel.
void DrawDisplay(cairo_t* cr, const Fonts& fonts) {
  const Box& wave = kDisplayWave;
  const Box& spec = kDisplaySpec;
  const double originX = wave.left + 4, baseline = wave.bottom - 16, width = wave.right - originX;
  cairo_save(cr);
  // Strokes that share a column add up, so the waveform grows brighter where samples crowd
  // together.
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 1200; ++i) {
    // The time axis is logarithmic: t = 0 falls on originX, t = 1 on wave.right, and t = 0.5
    // already at 0.62 of the width. The added 0.5 centres the one-pixel line on its column.
    const double t = i / 1200.0, x = std::floor(std::log(1 + (M_E - 1) * t) * width + originX) + 0.5;
    const double level = std::exp(-5 * t) * (0.3 + 0.7 * Hash01(i, 0, 5));
    cairo_move_to(cr, x, baseline);
    cairo_line_to(cr, x, baseline - level * (baseline - wave.top));
    cairo_set_source_rgba(cr, 0.7, 0, 0, 0.35);
    cairo_stroke(cr);
  }
  for (int col = 0; col < int(spec.Width()); col += 2) {
    // Inverse of the waveform's time mapping; t runs from 0 towards e - 1, hence the division
    // below.
    const double t = std::exp(double(col) / spec.Width()) - 1;
    for (int row = 0; row < int(spec.Height()); ++row) {
      // Brightness falls with time and with height, row 0 being the bottom row. The clamp holds
      // the far corner at 0, which adds no colour to the panel.
      const double v = std::clamp(1 - 1.6 * t / (M_E - 1) - 0.7 * row / spec.Height(), 0.0, 1.0) *
                       (0.75 + 0.25 * Hash01(col, row, 9));
      cairo_rectangle(cr, spec.left + col, spec.bottom - 1 - row, 2, 1);
      cairo_set_source_rgba(cr, v, v * 187 / 255, 0, 1);
      cairo_fill(cr);
    }
  }
  // Ends additive drawing, so the labels and grid blend normally.
  cairo_restore(cr);
  const Rgb green{0, 1, 0}, yellow{1, 1, 0};
  TextFromTop(cr, fonts, "Ready", {282, 44, 322, 60}, 14, green);
  const char* times[4] = {"1.49", "0.74", "0.37", "0.19"};
  // Positions of the full, half, quarter and eighth times on the logarithmic axis, such as ln(1 +
  // (e - 1) / 4) = 0.357.
  const double fractions[4] = {1.0, 0.620, 0.357, 0.195};
  for (int i = 0; i < 4; ++i) {
    const double x = originX + width * fractions[i];
    TextFromTop(cr, fonts, times[i], {std::trunc(x - 24), baseline + 1, std::trunc(x - 8), baseline + 9}, 14, green,
                0.7);
    if (i > 0) {
      cairo_rectangle(cr, std::trunc(x), wave.top, 1, baseline - wave.top);
      cairo_set_source_rgba(cr, 0, 1, 0, 0.7);
      cairo_fill(cr);
    }
  }
  TextFromTop(cr, fonts, "Sec", {originX, baseline + 1, originX + 16, baseline + 9}, 14, green, 0.7);
  const char* levels[3] = {"0.00 dB", "-6.02 dB", "-12.04 dB"};
  const char* freqs[3] = {"22 kHz", "11 kHz", "5 kHz"};
  for (int j = 0; j < 3; ++j) {
    // Each step halves the height above the baseline, which is -6.02 dB in amplitude: y is 44, 94,
    // then 119.
    const double y = baseline - (baseline - wave.top) / (1 << j);
    TextFromTop(cr, fonts, levels[j], {wave.right - 40, std::trunc(y), wave.right - 24, y + 8}, 14, yellow, 0.7);
    const double fy = spec.bottom - spec.Height() / (1 << j);
    TextFromTop(cr, fonts, freqs[j], {spec.right - 40, std::trunc(fy), spec.right - 24, fy + 8}, 14, yellow, 0.7);
    if (j > 0) {
      cairo_rectangle(cr, originX, std::trunc(y), wave.right - originX, 1);
      cairo_rectangle(cr, originX, std::trunc(fy), spec.right - originX, 1);
      cairo_set_source_rgba(cr, 1, 1, 0, 0.7);
      cairo_fill(cr);
    }
  }
  TextFromTop(cr, fonts, "-120 to 0 dB", {290, 178, 306, 186}, 14, green, 0.7);
}

}  // namespace

void WriteEditorProof(const Fonts& fonts, const std::string& dir, const std::string& path) {
  Surface window = WindowWithBackground(dir);
  Context c = NewContext(window);
  cairo_t* cr = c.get();
  int n = 0;
  // The values climb from 0.0 to 1.0 in steps of 0.1 and start again at the twelfth knob, so both
  // ends of the sweep appear.
  ForEveryKnob([&](const KnobSpot& k, int textSize) { DrawKnob(cr, fonts, k, textSize, (n++ % 11) / 10.0); });
  const Rgb white{1, 1, 1};
  TextFromTop(cr, fonts, "12 Blocks", kFftPopup, 12, white);
  TextFromTop(cr, fonts, "Low Mem", kModePopup, 12, white);
  TextFromTop(cr, fonts, "None", kNormPopup, 12, white);
  const Surface sizeHandle = LoadPng(dir, kSizeHandleImage), depthHandle = LoadPng(dir, kDepthHandleImage);
  for (int k = 0; k < kRoomCount; ++k)
    DrawRoomRow(cr, fonts, k, LoadPng(dir, kRoomSwitchImages[k]), sizeHandle, depthHandle);
  DrawDisplay(cr, fonts);
  WritePng(window, path);
}

}  // namespace olvenna::artwork
