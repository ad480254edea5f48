// The pieces the artwork is built from: panel frames, knob bodies, fader
// tracks, value fields, and the small images the controls draw.
#pragma once

#include <cairo.h>

#include "resources/img/artwork_canvas.h"
#include "resources/img/artwork_layout.h"

namespace olvenna::artwork {

// Shared palette, so every piece speaks the same colours.
namespace palette {
inline const Rgb kInk = Hex(0xe9f0fb);      // titles
inline const Rgb kLabel = Hex(0xcfdcee);    // knob headings
inline const Rgb kCaption = Hex(0x93a9c8);  // units, ranges, secondary text
inline const Rgb kAccent = Hex(0x6fa8ff);   // links, title underlines
inline const Rgb kAmber = Hex(0xffbb00);    // the controls' indicator colour
inline const Rgb kBeige = Hex(0xdccaa2);    // fader tracks
}  // namespace palette

// A raised panel with rounded corners, or (sunken) a dark screen for plots.
enum class PanelKind { Raised, Screen };
void PaintPanel(cairo_t* cr, const Box& box, PanelKind kind);
// A panel title centred on x, with a short underline that fades out.
void PaintPanelTitle(cairo_t* cr, const Fonts& fonts, const char* title, double x, double baseline);

// Knob body: a shaded ball inside a metallic rim, lit from the upper left.
// The control draws its indicator dot at 0.8 r and its value text over it.
void PaintKnobBody(cairo_t* cr, const KnobSpot& knob);
Rgb KnobColor(KnobTint tint);
// A faint arc just outside a knob marking its sweep, with a dot at each end.
void PaintKnobScale(cairo_t* cr, const KnobSpot& knob);

// Beige fader track centred on y, from x0 to x1.
void PaintTrack(cairo_t* cr, double x0, double x1, double y);
// Sunken field where a popup control writes its current entry.
void PaintValueField(cairo_t* cr, const Box& box);

// Small images, each painted with its top-left corner at the origin.
void PaintDepthHandle(cairo_t* cr, double width, double height);  // red, pointing down
void PaintSizeHandle(cairo_t* cr, double width, double height);   // amber, pointing up
void PaintRoomSwitch(cairo_t* cr, const Fonts& fonts, int room, bool on, double width, double height);
void PaintGreenRing(cairo_t* cr, double cx, double cy, double radius, double lineWidth);
void PaintFilledRing(cairo_t* cr, double cx, double cy, double radius, double lineWidth);

}  // namespace olvenna::artwork
