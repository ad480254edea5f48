#pragma once
// What the display draws over its layer: the time labels with their grid
// lines and "Sec", the level labels with theirs (none for a silent
// response), the caption "-120 to 0 dB", and the frequency labels with
// theirs, in that order. Prepared as ready-made texts and pixel positions on
// the worker, so that drawing only walks a short list.
//
// Thread contract: built on the worker and drawn on the window's thread,
// both under the display's mutex.

#include <string>
#include <vector>

#include "editor/ir_display_geometry.h"
#include "graphics/igraphics.h"
#include "graphics/igraphics_types.h"

namespace olvenna {

class IrDisplayOverlay {
 public:
  IrDisplayOverlay() = default;
  IrDisplayOverlay(const IrDisplayGeometry& geometry, const IRECT& specRect);

  // Texts in their look's style; lines in the look's colour, opaque, replacing
  // the pixels below.
  void Draw(IGraphics& g, const IText& timeStyle, const IText& levelStyle) const;

 private:
  // The two looks of the overlay: time (labels, "Sec", the caption and the
  // vertical grid) and level (level and frequency labels, horizontal grid).
  enum Look { kTimeLook, kLevelLook };

  void AddTimeLabels(const IrDisplayGeometry& geometry);
  void AddLevelLabels(const IrDisplayGeometry& geometry);
  void AddFrequencyLabels(const IrDisplayGeometry& geometry);
  void AddText(Look look, std::string text, const IRECT& rect);
  void AddLine(Look look, int x1, int y1, int x2, int y2);

  struct Item {
    Look look;
    bool isLine;
    std::string text;    // a text item
    IRECT rect;          // a text item's rectangle
    int x1, y1, x2, y2;  // a line item, both end points included
  };
  std::vector<Item> mItems;
};

// A label value as the display writes it: fixed notation, two decimals.
std::string FormatLabelValue(float value);

}  // namespace olvenna
