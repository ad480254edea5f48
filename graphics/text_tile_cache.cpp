/*
 * Sizes blank tiles for text, keeps finished ones in a map and blends them with the pen position
 * lined up. Find and Keep build their key through KeyOf, so a tile is found again under the same
 * text, size and packed colour.
 */
#include "graphics/text_tile_cache.h"

#include <cmath>
#include <utility>

#include "graphics/pixel_compositing.h"

namespace olvenna {

TextTile TextTile::ForText(double advance, double ascent, int size, double scale) {
  const int pad = 2 + int(std::ceil(scale));
  TextTile tile;
  tile.penX = pad;
  tile.baselineY = pad + int(std::ceil(ascent * scale));
  // At scale 1.5 the pad is 4, so an advance of 30.2 gives 46 + 8 = 54 pixels.
  tile.pixels.width = int(std::ceil(advance * scale)) + 2 * pad;
  tile.pixels.height = int(std::ceil(size * scale)) + 2 * pad;
  tile.pixels.words.assign(std::size_t(tile.pixels.width) * std::size_t(tile.pixels.height), 0u);
  return tile;
}

void TextTile::BlendAt(int x, int y, const PixelView& dst, const IRECT& clip) const {
  BlendOverAt(ViewOf(pixels), x - penX, y - baselineY, dst, clip);
}

TextTileCache::Key TextTileCache::KeyOf(const IText& style, std::string_view utf8) {
  return Key{std::string(utf8), style.mSize, PackColor(style.mColor)};
}

const TextTile* TextTileCache::Find(const IText& style, std::string_view utf8) const {
  auto found = mTiles.find(KeyOf(style, utf8));
  return found != mTiles.end() ? &found->second : nullptr;
}

const TextTile& TextTileCache::Keep(const IText& style, std::string_view utf8, TextTile tile) {
  // A full cache is emptied even when the key is already in it, which also ends pointers from
  // Find.
  if (mTiles.size() >= kMaxTiles) mTiles.clear();
  return mTiles.insert_or_assign(KeyOf(style, utf8), std::move(tile)).first->second;
}

}  // namespace olvenna
