// Text tiles: what tells two tiles apart, when the cache lets go, and where
// a tile's pen lands.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/text_tile_cache.h"

namespace olvenna {
namespace {

const IText kStyle(12, IColor(255, 255, 231, 168));

TextTile TileMarked(int mark) {
  TextTile t = TextTile::ForText(10, 9, 12, 1.0);
  t.pixels.words[0] = std::uint32_t(mark);
  return t;
}

TEST(TextTileCache, KeyedByTextSizeAndColourAlone) {
  TextTileCache cache;
  cache.Keep(kStyle, "-6.0 dB", TileMarked(1));
  ASSERT_NE(cache.Find(kStyle, "-6.0 dB"), nullptr);
  EXPECT_EQ(cache.Find(kStyle, "-6.0 dB")->pixels.words[0], 1u);
  // Where the text goes is the caller's: alignment and the font's name do not count.
  IText elsewhere = kStyle;
  elsewhere.mAlign = IText::Align::kNear;
  elsewhere.mFont = "Other";
  EXPECT_NE(cache.Find(elsewhere, "-6.0 dB"), nullptr);
  EXPECT_EQ(cache.Find(kStyle, "-6.1 dB"), nullptr);
  EXPECT_EQ(cache.Find(kStyle.WithSize(13), "-6.0 dB"), nullptr);
  EXPECT_EQ(cache.Find(kStyle.WithColor(IColor(255, 255, 231, 169)), "-6.0 dB"), nullptr);
  EXPECT_EQ(cache.Find(kStyle.WithColor(IColor(254, 255, 231, 168)), "-6.0 dB"), nullptr);
}

TEST(TextTileCache, DroppedWholesaleWhenFull) {
  TextTileCache cache;
  for (std::size_t i = 0; i < TextTileCache::kMaxTiles; ++i) cache.Keep(kStyle, std::to_string(i), TileMarked(0));
  EXPECT_NE(cache.Find(kStyle, "0"), nullptr);
  cache.Keep(kStyle, "new", TileMarked(2));
  EXPECT_EQ(cache.Find(kStyle, "0"), nullptr);
  EXPECT_EQ(cache.Find(kStyle, std::to_string(TextTileCache::kMaxTiles - 1)), nullptr);
  ASSERT_NE(cache.Find(kStyle, "new"), nullptr);
  EXPECT_EQ(cache.Find(kStyle, "new")->pixels.words[0], 2u);
}

// The text's box (its advance along the baseline, its cell from the ascent
// above the baseline) keeps more than a surface pixel per editor pixel of
// room on every side, for anti-aliased edges and overhanging glyphs.
TEST(TextTile, HoldsTheTextWithRoomAroundIt) {
  struct Case {
    double advance, ascent;
    int size;
    double scale;
  };
  for (const Case& c :
       {Case{10.3, 9.2, 12, 1.0}, Case{10.3, 9.2, 12, 2.0}, Case{47.9, 12.6, 14, 1.5}, Case{0, 10.0, 11, 3.0}}) {
    SCOPED_TRACE(testing::Message() << "advance " << c.advance << " at scale " << c.scale);
    const TextTile t = TextTile::ForText(c.advance, c.ascent, c.size, c.scale);
    ASSERT_EQ(t.pixels.words.size(), std::size_t(t.pixels.width) * std::size_t(t.pixels.height));
    const double top = t.baselineY - c.ascent * c.scale;
    EXPECT_GT(t.penX, c.scale);
    EXPECT_GT(t.pixels.width - (t.penX + c.advance * c.scale), c.scale);
    EXPECT_GT(top, c.scale);
    EXPECT_GT(t.pixels.height - (top + c.size * c.scale), c.scale);
    for (std::uint32_t p : t.pixels.words) ASSERT_EQ(p, 0u);
  }
}

TEST(TextTile, PenStartLandsOnThePointGivenCutToTheClip) {
  TextTile t = TextTile::ForText(4, 6, 8, 1.0);
  const auto at = [&t](int x, int y) -> std::uint32_t& {
    return t.pixels.words[std::size_t(y) * std::size_t(t.pixels.width) + std::size_t(x)];
  };
  at(t.penX, t.baselineY) = 0xFFFFFFFFu;  // the pen's start
  at(t.penX + 1, t.baselineY - 1) = 0xFF0000FFu;
  std::vector<std::uint32_t> words(40 * 30, 0xFF000000u);
  const PixelView dst{reinterpret_cast<std::uint8_t*>(words.data()), 40, 30, 40 * 4};
  t.BlendAt(20, 15, dst, IRECT(0, 0, 21, 30));
  EXPECT_EQ(dst.Row(15)[20], 0xFFFFFFFFu);
  EXPECT_EQ(dst.Row(14)[21], 0xFF000000u) << "outside the clip";
  int changed = 0;
  for (std::uint32_t p : words) changed += p != 0xFF000000u;
  EXPECT_EQ(changed, 1);
}

}  // namespace
}  // namespace olvenna
