// The editor's pictures: the background and its panels, the strip images,
// and the two proof pictures used to check them.
#pragma once

#include <cairo.h>

#include <string>

#include "resources/img/artwork_canvas.h"

namespace olvenna::artwork {

// Image 101: backdrop, top bar, the two display screens and four panels.
Surface PaintBackground(const Fonts& fonts);

// The four control panels, each with its captions and knob bodies.
void PaintFreqPanel(cairo_t* cr, const Fonts& fonts);
void PaintTimePanel(cairo_t* cr, const Fonts& fonts);
void PaintVoomPanel(cairo_t* cr, const Fonts& fonts);
void PaintMiscPanel(cairo_t* cr, const Fonts& fonts);

// Proofs, read back from the PNGs in dir: every control rectangle outlined
// over the background; and the editor as it looks with the controls drawn
// at sample values.
void WriteOverlayProof(const std::string& dir, const std::string& path);
void WriteEditorProof(const Fonts& fonts, const std::string& dir, const std::string& path);

}  // namespace olvenna::artwork
