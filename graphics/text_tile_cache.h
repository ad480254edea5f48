#pragma once
// Texts drawn once each into a tile of their own, then blended from there,
// for a drawing back end whose text drawing is slow: GDI+ took 70 µs for a
// label under Wine, a third of a full redraw. One cache serves one surface
// (one scale); a tile is keyed by all else that changes its pixels: the
// text, the style's size and colour (texts start on whole surface pixels).
// The cache is dropped wholesale when a long drag has made many values.
// The back end draws the text into a tile; the rest is portable.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates] (the surface's thread).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "graphics/ibitmap.h"
#include "graphics/igraphics_types.h"
#include "graphics/pixel_view.h"

namespace olvenna {

struct TextTile {
  BitmapPixels pixels;
  int penX = 0, baselineY = 0;  // the pen's start in the tile, tile pixels

  // A transparent tile for a text of `advance` whose typeface rises
  // `ascent` above the baseline (editor pixels), in a style of size `size`,
  // at `scale`; room is left around it for anti-aliased edges and glyphs
  // that overhang their advance.
  static TextTile ForText(double advance, double ascent, int size, double scale);
  // Blended over `dst` with the pen's start at surface pixel (x, y), cut to
  // `clip`.
  void BlendAt(int x, int y, const PixelView& dst, const IRECT& clip) const;
};

class TextTileCache {
 public:
  static constexpr std::size_t kMaxTiles = 512;

  // The tile kept for the text in the style; null when there is none.
  const TextTile* Find(const IText& style, std::string_view utf8) const;
  // Keeps `tile` for the text in the style (dropping every tile first when
  // kMaxTiles are kept) and returns it; valid until the next Keep.
  const TextTile& Keep(const IText& style, std::string_view utf8, TextTile tile);

 private:
  struct Key {
    std::string text;
    int size;
    std::uint32_t color;
    bool operator<(const Key& o) const { return std::tie(text, size, color) < std::tie(o.text, o.size, o.color); }
  };
  static Key KeyOf(const IText& style, std::string_view utf8);
  std::map<Key, TextTile> mTiles;
};

}  // namespace olvenna
