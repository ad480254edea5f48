// The four control panels of the background. Captions sit in the gaps the
// knob controls leave: headings just above a knob, units and range ends
// just below it, clear of the value text the control writes on the knob.

#include <cmath>

#include "resources/img/artwork_elements.h"
#include "resources/img/artwork_pictures.h"

namespace olvenna::artwork {

namespace {

const TextStyle kHeading{11, palette::kLabel};
const TextStyle kStrongHeading{11.5, palette::kInk, 1, Weight::Bold};
const TextStyle kCaption{10, palette::kCaption};

void Heading(cairo_t* cr, const Fonts& f, const char* text, double x, double baseline) {
  DrawText(cr, f, text, x, baseline, kHeading);
}

void Caption(cairo_t* cr, const Fonts& f, const char* text, double x, double baseline) {
  DrawText(cr, f, text, x, baseline, kCaption);
}

// Where a knob's range-end captions go: under the two ends of its sweep.
double LowEndX(const KnobSpot& k) { return k.x - 0.62 * k.r; }
double HighEndX(const KnobSpot& k) { return k.x + 0.62 * k.r; }

// A short horizontal arrow in caption colour, centred on (x, y).
void Arrow(cairo_t* cr, double x, double y, bool right) {
  const double half = 6, head = 3.2, dir = right ? 1 : -1;
  cairo_move_to(cr, x - dir * half, y);
  cairo_line_to(cr, x + dir * half, y);
  cairo_move_to(cr, x + dir * (half - head), y - head);
  cairo_line_to(cr, x + dir * half, y);
  cairo_line_to(cr, x + dir * (half - head), y + head);
  SetColor(cr, palette::kCaption);
  cairo_set_line_width(cr, 1.1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// A thin rule under a section heading, fading out at both ends.
void SectionRule(cairo_t* cr, double x0, double x1, double y) {
  Pattern line(cairo_pattern_create_linear(x0, 0, x1, 0));
  AddStop(line.get(), 0, palette::kCaption, 0);
  AddStop(line.get(), 0.5, palette::kCaption, 0.55);
  AddStop(line.get(), 1, palette::kCaption, 0);
  cairo_rectangle(cr, x0, y, x1 - x0, 1);
  cairo_set_source(cr, line.get());
  cairo_fill(cr);
}

// A sunken field centred on a popup's box, as wide as its longest entry
// where the panel allows; the entry's text hangs from the box's top, so the
// field starts two rows above it.
void PopupField(cairo_t* cr, const Box& popup, double halfWidth) {
  const double cx = popup.CenterX();
  PaintValueField(cr, {cx - halfWidth, popup.top - 2, cx + halfWidth, popup.bottom + 1});
}

}  // namespace

void PaintFreqPanel(cairo_t* cr, const Fonts& f) {
  const Box& p = kFreqPanel;
  PaintPanel(cr, p, PanelKind::Raised);
  PaintPanelTitle(cr, f, "Freq.", p.CenterX(), 58);
  const KnobSpot &high = kFreqKnobs[0], &low = kFreqKnobs[1], &cut = kFreqKnobs[2], &q = kFreqKnobs[3];

  // Left column: the two decay rates under one heading.
  DrawText(cr, f, "Damp", high.x, 96, kStrongHeading);
  SectionRule(cr, high.x - 30, high.x + 30, 101);
  Heading(cr, f, "High", high.x, 127);
  Caption(cr, f, "dB/s", high.x, 208);
  Heading(cr, f, "Low", low.x, 221.5);
  Caption(cr, f, "dB/s", low.x, 304);

  // Right column: FFT size field, then the low-cut filter.
  Caption(cr, f, "FFT Size", kFftPopup.CenterX(), 117);
  PopupField(cr, kFftPopup, 28);
  Heading(cr, f, "Low Cut", cut.x, 171);
  Caption(cr, f, "Hz", cut.x, 234);
  Heading(cr, f, "Q", q.x, 299);

  for (const KnobSpot& k : kFreqKnobs) {
    PaintKnobScale(cr, k);
    PaintKnobBody(cr, k);
  }
}

void PaintTimePanel(cairo_t* cr, const Fonts& f) {
  const Box& p = kTimePanel;
  PaintPanel(cr, p, PanelKind::Raised);
  PaintPanelTitle(cr, f, "Time", p.CenterX(), 58);
  const KnobSpot *up = &kTimeKnobs[0], *down = &kTimeKnobs[3];

  // Upper row: heading with its second name beneath.
  const char* upperNames[3][2] = {{"Delay", "Lag."}, {"Stretch", "Scale"}, {"Shape", "Reverse"}};
  for (int i = 0; i < 3; ++i) {
    Heading(cr, f, upperNames[i][0], up[i].x, 97);
    Caption(cr, f, upperNames[i][1], up[i].x, 109);
  }
  const double upEnds = 193, upArrows = 189.5;
  Caption(cr, f, "0 ms", LowEndX(up[0]), upEnds);
  Caption(cr, f, "+ms", HighEndX(up[0]), upEnds);
  Arrow(cr, LowEndX(up[1]), upArrows, false);
  Arrow(cr, HighEndX(up[1]), upArrows, true);
  Arrow(cr, LowEndX(up[2]), upArrows, true);
  Caption(cr, f, "%", HighEndX(up[2]), upEnds);

  // Lower row.
  const char* lowerNames[3] = {"Onset", "Sample", "Attenuate"};
  for (int i = 0; i < 3; ++i) Heading(cr, f, lowerNames[i], down[i].x, 212);
  const double downEnds = 294;
  Arrow(cr, LowEndX(down[0]), downEnds - 3.5, true);
  Caption(cr, f, "%", HighEndX(down[0]), downEnds);
  Caption(cr, f, "Early", LowEndX(down[1]), downEnds);
  Caption(cr, f, "Late", HighEndX(down[1]), downEnds);
  Caption(cr, f, "Sub.", LowEndX(down[2]), downEnds);
  Caption(cr, f, "Sup.", HighEndX(down[2]), downEnds);

  for (const KnobSpot& k : kTimeKnobs) {
    PaintKnobScale(cr, k);
    PaintKnobBody(cr, k);
  }
}

void PaintMiscPanel(cairo_t* cr, const Fonts& f) {
  const Box& p = kMiscPanel;
  PaintPanel(cr, p, PanelKind::Raised);
  // The title sits between the captions of the two popup fields below.
  PaintPanelTitle(cr, f, "Misc.", p.CenterX(), 343);
  Caption(cr, f, "Norm.", kNormPopup.CenterX(), 343);
  Caption(cr, f, "Mode", kModePopup.CenterX(), 343);
  PopupField(cr, kNormPopup, 25);
  PopupField(cr, kModePopup, 31);

  const KnobSpot *up = &kMiscKnobs[0], *down = &kMiscKnobs[3];
  const KnobSpot &stereo = down[0], &phase = down[1], &gain = down[2];
  const char* upperNames[3] = {"Pan", "Haas", "Mix"};
  const char* upperUnits[3] = {"dB", "ms", "wet"};
  for (int i = 0; i < 3; ++i) {
    Heading(cr, f, upperNames[i], up[i].x, 383);
    Caption(cr, f, upperUnits[i], up[i].x, 463);
  }
  Heading(cr, f, "Stereo M/S", stereo.x, 479);
  Heading(cr, f, "Phase", phase.x, 479);
  Heading(cr, f, "Gain", gain.x, 479);
  const double ends = 560;
  Caption(cr, f, "Mono", LowEndX(stereo), ends);
  Caption(cr, f, "Side", HighEndX(stereo), ends);
  Caption(cr, f, "L/R freq.", phase.x, ends);
  Caption(cr, f, "dB", gain.x, ends);

  for (const KnobSpot& k : kMiscKnobs) {
    PaintKnobScale(cr, k);
    PaintKnobBody(cr, k);
  }
}

namespace {

// One legend entry of the room panel: an icon, a name and its range.
template <typename Icon>
void LegendEntry(cairo_t* cr, const Fonts& f, double y, const char* name, const char* range, Icon icon) {
  const double iconX = 553, textX = 566;
  icon(iconX, y);
  DrawText(cr, f, name, textX, y + 1, kHeading, Align::Left);
  DrawText(cr, f, range, textX, y + 14, kCaption, Align::Left);
}

void PaintLegend(cairo_t* cr, const Fonts& f) {
  const double x = (kReflX + kReflRadius + kVoomPanel.right) / 2 + 2;
  PaintPanelTitle(cr, f, "Voom", x, 352);
  LegendEntry(cr, f, 398, "Size", "3-15m", [&](double cx, double cy) {
    cairo_save(cr);
    cairo_translate(cr, cx - 7, cy - 11);
    PaintSizeHandle(cr, 14, 13);
    cairo_restore(cr);
  });
  LegendEntry(cr, f, 454, "Depth", "0-50%", [&](double cx, double cy) {
    cairo_save(cr);
    cairo_translate(cr, cx - 7, cy - 10);
    PaintDepthHandle(cr, 14, 12);
    cairo_restore(cr);
  });
  LegendEntry(cr, f, 510, "Refl.", "-6.0 dB / -0.1 dB", [&](double cx, double cy) {
    PaintKnobBody(cr, {int(cx), int(cy) - 4, 8, KnobTint::Blue});
  });
}

// Small marks above a track at the thirteen whole sizes, where the tip of
// the Size handle points; the handle covers the mark it stands on.
void SizeMarks(cairo_t* cr, int y) {
  const double handle = kSizeHandleImage.width, travel = kTrackRight - kTrackLeft - handle;
  for (int i = 0; i <= 12; ++i) {
    const double x = std::floor(kTrackLeft + handle / 2 + travel * i / 12);
    cairo_rectangle(cr, x, y - 10, 1, i % 3 == 0 ? 4 : 3);
  }
  SetColor(cr, palette::kCaption, 0.45);
  cairo_fill(cr);
}

}  // namespace

void PaintVoomPanel(cairo_t* cr, const Fonts& f) {
  PaintPanel(cr, kVoomPanel, PanelKind::Raised);
  for (int k = 0; k < kRoomCount; ++k) SizeMarks(cr, RoomY(k));
  // Each track runs on under its reflection knob, which ends it.
  for (int k = 0; k < kRoomCount; ++k) PaintTrack(cr, kTrackLeft, kReflX - 8, RoomY(k));
  for (int k = 0; k < kRoomCount; ++k) PaintKnobBody(cr, ReflKnob(k));
  PaintLegend(cr, f);
}

}  // namespace olvenna::artwork
