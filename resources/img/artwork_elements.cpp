/*
 * Paints the parts of the artwork as stacks of translucent layers on a Cairo context, from the
 * shadow at the bottom up to the highlights. A layer is one path plus one source, and the fill or
 * stroke that ends it also empties the path, so the next shape starts fresh. Gradients are owned
 * by local Pattern handles, while the context holds its own reference to the one in use. The
 * painters leave the source and line settings changed, so callers must set their own before
 * drawing. Shapes are given in the context's current coordinates, which lets a caller translate a
 * piece into place.
 */
#include "resources/img/artwork_elements.h"

#include <cmath>
#include <string>

namespace olvenna::artwork {

namespace {

// Colour varies along the line between the two points and stays constant across it, so a vertical
// gradient can use 0 for both x values wherever its box lies. Beyond the ends Cairo repeats the
// end stops; a fade ending at alpha 0 therefore leaves the rest of a shape untouched.
Pattern Linear(double x0, double y0, double x1, double y1) {
  return Pattern(cairo_pattern_create_linear(x0, y0, x1, y1));
}

// Offset 0 lies on the first circle and offset 1 on the second. The first should lie inside the
// second, otherwise the gradient becomes a cone that leaves part of the plane unpainted.
Pattern Radial(double fx, double fy, double r0, double cx, double cy, double r1) {
  return Pattern(cairo_pattern_create_radial(fx, fy, r0, cx, cy, r1));
}

// With d = 0.5 and a box on whole pixels, a one-pixel stroke fills the outermost pixels: a left
// edge at 527 becomes 527.5, and the line covers 527 to 528. Nothing is clamped, so d must stay
// below half the box's smaller side.
Box Inset(const Box& b, double d) { return {b.left + d, b.top + d, b.right - d, b.bottom - d}; }

}  // namespace

// ---------------------------------------------------------------- panels

void PaintPanel(cairo_t* cr, const Box& box, PanelKind kind) {
  const double radius = 9;
  if (kind == PanelKind::Raised) {
    PaintSoftShadow(cr, box, radius, 7, 0.6, 0, 3);
    // Slightly translucent, so the backdrop's grain still shows through.
    Pattern body = Linear(0, box.top, 0, box.bottom);
    AddStop(body.get(), 0, Hex(0x22395d), 0.90);
    AddStop(body.get(), 1, Hex(0x15253f), 0.93);
    RoundedRect(cr, Inset(box, 0.5), radius);
    cairo_set_source(cr, body.get());
    cairo_fill(cr);
    // Light falls from above: a faint sheen on the upper edge.
    Pattern sheen = Linear(0, box.top, 0, box.top + 40);
    AddStop(sheen.get(), 0, {1, 1, 1}, 0.07);
    AddStop(sheen.get(), 1, {1, 1, 1}, 0.0);
    // Half a pixel further in with half a pixel less radius keeps the corners concentric with the
    // body: 0.5 + 9 and 1 + 8.5 both give 9.5. The sheen thus begins where the one-pixel edge
    // ends.
    RoundedRect(cr, Inset(box, 1), radius - 0.5);
    cairo_set_source(cr, sheen.get());
    cairo_fill(cr);
    Pattern edge = Linear(0, box.top, 0, box.bottom);
    AddStop(edge.get(), 0, Hex(0x7a9cd0), 0.60);
    AddStop(edge.get(), 0.3, Hex(0x4a6898), 0.45);
    AddStop(edge.get(), 1, Hex(0x0a1322), 0.9);
    RoundedRect(cr, Inset(box, 0.5), radius);
    cairo_set_source(cr, edge.get());
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return;
  }
  // A screen is sunk into the surface: dark inside, shadowed at the top,
  // caught by the light at the bottom edge.
  PaintSoftShadow(cr, box, radius, 3, 0.35, 0, 1);
  Pattern body = Linear(0, box.top, 0, box.bottom);
  AddStop(body.get(), 0, Hex(0x040913));
  AddStop(body.get(), 1, Hex(0x08111f));
  RoundedRect(cr, Inset(box, 0.5), radius);
  cairo_set_source(cr, body.get());
  cairo_fill(cr);
  Pattern inner = Linear(0, box.top, 0, box.top + 8);
  AddStop(inner.get(), 0, {0, 0, 0}, 0.55);
  AddStop(inner.get(), 1, {0, 0, 0}, 0.0);
  RoundedRect(cr, Inset(box, 1), radius - 0.5);
  cairo_set_source(cr, inner.get());
  cairo_fill(cr);
  Pattern edge = Linear(0, box.top, 0, box.bottom);
  // Dark to light, the reverse of the raised panel's edge; this reversal is what makes the box
  // look sunken.
  AddStop(edge.get(), 0, Hex(0x01040a), 0.95);
  AddStop(edge.get(), 0.6, Hex(0x2a3f60), 0.7);
  AddStop(edge.get(), 1, Hex(0x6c8cbc), 0.75);
  RoundedRect(cr, Inset(box, 0.5), radius);
  cairo_set_source(cr, edge.get());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void PaintPanelTitle(cairo_t* cr, const Fonts& fonts, const char* title, double x, double baseline) {
  const TextStyle style{14, palette::kInk, 1, Weight::Bold};
  DrawText(cr, fonts, title, x, baseline, style);
  // Measured with the same style as the drawn text, so the rule follows the title's real width. A
  // title 40 wide gives half = 34 and a rule 68 wide, fading over the 14 extra pixels on each
  // side.
  const double half = TextWidth(cr, fonts, title, style) / 2 + 14;
  Pattern line = Linear(x - half, 0, x + half, 0);
  AddStop(line.get(), 0, palette::kAccent, 0);
  AddStop(line.get(), 0.5, palette::kAccent, 0.8);
  AddStop(line.get(), 1, palette::kAccent, 0);
  cairo_rectangle(cr, x - half, baseline + 5, 2 * half, 1);
  cairo_set_source(cr, line.get());
  cairo_fill(cr);
}

// ---------------------------------------------------------------- knobs

Rgb KnobColor(KnobTint tint) {
  // There is no default case, so a compiler that checks enum switches can report a tint added
  // without a colour.
  switch (tint) {
    case KnobTint::Blue: return Hex(0x2f66c4);
    case KnobTint::Red: return Hex(0xb8262b);
    case KnobTint::Orange: return Hex(0xad4a0b);
  }
  // Reached for a value outside the enum; the zeroed colour is black.
  return {};
}

void PaintKnobScale(cairo_t* cr, const KnobSpot& knob) {
  // The sweep runs clockwise from the lower left (135 degrees, y down) to
  // the lower right (405 degrees), with the gap at the bottom.
  const double a0 = 3 * M_PI / 4, a1 = 9 * M_PI / 4, radius = knob.r + 3;
  cairo_arc(cr, knob.x, knob.y, radius, a0, a1);
  SetColor(cr, palette::kCaption, 0.3);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  for (double a : {a0, a1}) {
    // With r = 31 the radius is 34, so the dots sit about 24 px left and right of the centre and
    // 24 px below it. Each dot is filled before the next is begun, since an arc added to an open
    // path would be joined to it by a line.
    cairo_arc(cr, knob.x + std::cos(a) * radius, knob.y + std::sin(a) * radius, 1.4, 0, 2 * M_PI);
    SetColor(cr, palette::kCaption, 0.75);
    cairo_fill(cr);
  }
}

void PaintKnobBody(cairo_t* cr, const KnobSpot& knob) {
  const double x = knob.x, y = knob.y, r = knob.r;
  const Rgb base = KnobColor(knob.tint);
  // Contact shadow: the knob stands on the panel, lit from above.
  Pattern shadow = Radial(x, y + 0.14 * r, 0.7 * r, x, y + 0.14 * r, 1.2 * r);
  // For r = 30 the shadow's centre lies 4.2 px low and it fades between radii 21 and 36. It
  // reaches about 40 px below the knob's centre but 32 above, and the rim then covers its middle.
  AddStop(shadow.get(), 0, {0, 0, 0}, 0.7);
  AddStop(shadow.get(), 1, {0, 0, 0}, 0.0);
  cairo_arc(cr, x, y + 0.14 * r, 1.2 * r, 0, 2 * M_PI);
  cairo_set_source(cr, shadow.get());
  cairo_fill(cr);

  // Metallic rim: polished steel, bright at the upper left.
  Pattern rim = Linear(x - r, y - r, x + r, y + r);
  // The gradient spans the corners of the bounding square, so the circle itself shows offsets of
  // about 0.15 to 0.85; the two end colours are approached but not reached.
  AddStop(rim.get(), 0.0, Hex(0xf4f7fb));
  AddStop(rim.get(), 0.35, Hex(0xb4bdca));
  AddStop(rim.get(), 0.55, Hex(0x6f7887));
  AddStop(rim.get(), 0.8, Hex(0x9aa4b3));
  AddStop(rim.get(), 1.0, Hex(0x3a414d));
  cairo_arc(cr, x, y, r - 0.3, 0, 2 * M_PI);
  cairo_set_source(cr, rim.get());
  cairo_fill(cr);
  // This line covers radii r - 1 to r, which hides the rim's soft edge and keeps the metal within
  // the nominal radius.
  cairo_arc(cr, x, y, r - 0.5, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.02, 0.04, 0.08, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  // The ball, a sphere lit from the upper left; its middle stays mid-toned
  // so the control's light value text reads on it.
  const double ball = 0.88 * r;
  Pattern body = Radial(x - 0.32 * r, y - 0.42 * r, 0.05 * r, x, y, ball);
  // The small bright circle sits 0.53 r off centre, well inside the ball's 0.88 r. Moving it out
  // past the ball's edge would break the shading.
  AddStop(body.get(), 0.0, Lighten(base, 0.55));
  AddStop(body.get(), 0.35, Lighten(base, 0.08));
  AddStop(body.get(), 0.75, Darken(base, 0.3));
  AddStop(body.get(), 1.0, Darken(base, 0.62));
  cairo_arc(cr, x, y, ball, 0, 2 * M_PI);
  cairo_set_source(cr, body.get());
  cairo_fill(cr);
  // Groove between rim and ball.
  cairo_arc(cr, x, y, ball + 0.3, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  cairo_set_line_width(cr, 0.9);
  cairo_stroke(cr);
  // Light bounced from the panel lifts the lower edge.
  Pattern bounce = Radial(x, y + 0.6 * r, 0, x, y + 0.6 * r, 0.5 * r);
  // The glow reaches 1.1 r below the centre, beyond the ball; filling the ball's own circle keeps
  // it off the rim.
  AddStop(bounce.get(), 0, Lighten(base, 0.3), 0.35);
  AddStop(bounce.get(), 1, Lighten(base, 0.3), 0.0);
  cairo_arc(cr, x, y, ball, 0, 2 * M_PI);
  cairo_set_source(cr, bounce.get());
  cairo_fill(cr);
  // Specular highlight.
  cairo_save(cr);
  // Moving before scaling keeps the offset in pixels. The unit circle then becomes an ellipse: for
  // r = 30 its half-axes are 12.6 and 7.2, centred 9 left and 15 up. A radius of 0 would make the
  // matrix singular and put the context into an error state.
  cairo_translate(cr, x - 0.3 * r, y - 0.5 * r);
  cairo_scale(cr, 0.42 * r, 0.24 * r);
  Pattern spec = Radial(0, 0, 0, 0, 0, 1);
  AddStop(spec.get(), 0, {1, 1, 1}, 0.55);
  AddStop(spec.get(), 1, {1, 1, 1}, 0.0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // Must follow the scaling, because Cairo fixes a pattern to the coordinates in force when it
  // becomes the source; set earlier, the highlight would be a speck one pixel in radius.
  cairo_set_source(cr, spec.get());
  cairo_fill(cr);
  cairo_restore(cr);
}

// ---------------------------------------------------------------- tracks, fields

void PaintTrack(cairo_t* cr, double x0, double x1, double y) {
  // Nine rows, y - 4 to y + 4.
  const Box track{x0, y - 4, x1, y + 5};
  // The box is 9 high, so a radius of 4.5 makes both ends full half circles.
  PaintSoftShadow(cr, track, 4.5, 2, 0.7, 0, 1.5);
  Pattern fill = Linear(0, track.top, 0, track.bottom);
  AddStop(fill.get(), 0, Lighten(palette::kBeige, 0.35));
  AddStop(fill.get(), 0.45, palette::kBeige);
  AddStop(fill.get(), 1, Darken(palette::kBeige, 0.3));
  RoundedRect(cr, track, 4.5);
  cairo_set_source(cr, fill.get());
  cairo_fill(cr);
  // A shallow groove along the middle shows where the handles ride.
  cairo_rectangle(cr, x0 + 5, y - 0.5, x1 - x0 - 10, 1);
  cairo_set_source_rgba(cr, 0.35, 0.26, 0.12, 0.35);
  cairo_fill(cr);
  RoundedRect(cr, Inset(track, 0.5), 4);
  cairo_set_source_rgba(cr, 0.18, 0.13, 0.06, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void PaintValueField(cairo_t* cr, const Box& box) {
  RoundedRect(cr, box, 3.5);
  cairo_set_source_rgba(cr, 0.015, 0.035, 0.075, 0.9);
  cairo_fill(cr);
  Pattern edge = Linear(0, box.top, 0, box.bottom);
  AddStop(edge.get(), 0, {0, 0, 0}, 0.9);
  AddStop(edge.get(), 1, Hex(0x7391c0), 0.7);
  RoundedRect(cr, Inset(box, 0.5), 3);
  cairo_set_source(cr, edge.get());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// ---------------------------------------------------------------- small images

namespace {

// Fills and outlines the current path as a glossy handle.
void FinishHandle(cairo_t* cr, cairo_pattern_t* fill, Rgb outline) {
  // Expects a closed path from the caller. The fill preserves it so that the outline can follow
  // the same shape, and round joins stop the sharp tips from growing spikes beyond the image. The
  // join setting stays on the context afterwards.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  SetColor(cr, outline, 0.95);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

}  // namespace

void PaintDepthHandle(cairo_t* cr, double w, double h) {
  // Flat side up against the track; the control writes its value in the
  // wide upper half.
  cairo_move_to(cr, 1.2, 1.2);
  // The outline reaches 0.6 px outside the path, so the 1.2 px margin keeps it within the image.
  cairo_line_to(cr, w - 1.2, 1.2);
  cairo_line_to(cr, w / 2, h - 1.0);
  // A fill would close the triangle by itself, but a stroke would leave this last side and its
  // corner open.
  cairo_close_path(cr);
  Pattern fill = Linear(0, 0, 0, h);
  AddStop(fill.get(), 0, Hex(0xf0554a));
  AddStop(fill.get(), 0.5, Hex(0xbf2219));
  AddStop(fill.get(), 1, Hex(0x8a120c));
  FinishHandle(cr, fill.get(), Hex(0x3c0604));
  cairo_move_to(cr, 3.5, 2.6);
  cairo_line_to(cr, w - 3.5, 2.6);
  cairo_set_source_rgba(cr, 1, 0.75, 0.7, 0.7);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void PaintSizeHandle(cairo_t* cr, double w, double h) {
  // Tip up, base resting on the track; the value text sits in the lower,
  // wider part, which is kept darker so white text reads on it.
  cairo_move_to(cr, w / 2, 1.0);
  cairo_line_to(cr, w - 1.2, h - 1.2);
  cairo_line_to(cr, 1.2, h - 1.2);
  cairo_close_path(cr);
  Pattern fill = Linear(0, 0, 0, h);
  AddStop(fill.get(), 0, Hex(0xffdd6a));
  AddStop(fill.get(), 0.4, Hex(0xf0a400));
  AddStop(fill.get(), 1, Hex(0xb36c00));
  FinishHandle(cr, fill.get(), Hex(0x3f2600));
  // Light catches the left flank.
  cairo_move_to(cr, w / 2 - 0.6, 3.2);
  cairo_line_to(cr, 3.6, h - 2.6);
  cairo_set_source_rgba(cr, 1, 0.95, 0.75, 0.55);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void PaintRoomSwitch(cairo_t* cr, const Fonts& fonts, int room, bool on, double w, double h) {
  const Box body{1, 1, w - 1, h - 1};
  Pattern fill = Linear(0, body.top, 0, body.bottom);
  if (on) {
    AddStop(fill.get(), 0, Hex(0xfff08a));
    AddStop(fill.get(), 0.5, Hex(0xffd21f));
    AddStop(fill.get(), 1, Hex(0xe0a800));
  } else {
    AddStop(fill.get(), 0, Hex(0x2a3b58));
    AddStop(fill.get(), 1, Hex(0x17233a));
  }
  RoundedRect(cr, body, 5);
  cairo_set_source(cr, fill.get());
  cairo_fill(cr);
  // Top sheen and outline.
  RoundedRect(cr, Inset(body, 0.5), 4.5);
  SetColor(cr, on ? Hex(0x5c4300) : Hex(0x06101f), 0.95);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // At y = 2.5 this line fills the pixel row right under the outline, and it reuses the line width
  // set above. Starting 4 px in keeps it clear of the rounded corners.
  cairo_move_to(cr, body.left + 4, body.top + 1.5);
  cairo_line_to(cr, body.right - 4, body.top + 1.5);
  cairo_set_source_rgba(cr, 1, 1, 1, on ? 0.6 : 0.14);
  cairo_stroke(cr);

  // Rooms count from 0 in code and from 1 on the switch: room 0 reads "V. 1".
  const std::string caption = "V. " + std::to_string(room + 1);
  const TextStyle style{11.5, on ? Hex(0x2a1d00) : Hex(0x8090a8), 1, Weight::Bold};
  // The explicit 0 overrides DrawText's default shadow of 0.55.
  DrawText(cr, fonts, caption, w / 2, h / 2 + 4.2, style, Align::Center, 0);
}

void PaintGreenRing(cairo_t* cr, double cx, double cy, double radius, double lineWidth) {
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.02, 0.1, 0.03, 0.9);
  cairo_set_line_width(cr, lineWidth + 1.4);
  // The path is kept for the green stroke, which is 1.4 narrower and so leaves 0.7 px of dark rim
  // on either side. The whole ring reaches radius + lineWidth / 2 + 0.7 from its centre.
  cairo_stroke_preserve(cr);
  Pattern ring = Linear(cx, cy - radius, cx, cy + radius);
  AddStop(ring.get(), 0, Hex(0x8cf5a0));
  AddStop(ring.get(), 1, Hex(0x1f9c3c));
  cairo_set_source(cr, ring.get());
  cairo_set_line_width(cr, lineWidth);
  cairo_stroke(cr);
}

void PaintFilledRing(cairo_t* cr, double cx, double cy, double radius, double lineWidth) {
  Pattern fill = Radial(cx - radius * 0.3, cy - radius * 0.4, 0, cx, cy, radius);
  AddStop(fill.get(), 0, Hex(0xb47a45));
  AddStop(fill.get(), 1, Hex(0x5e3512));
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_set_source(cr, fill.get());
  cairo_fill(cr);
  // Drawn last, because the disc ends on the ring's centre line and the ring has to cover that
  // edge.
  PaintGreenRing(cr, cx, cy, radius, lineWidth);
}

}  // namespace olvenna::artwork
