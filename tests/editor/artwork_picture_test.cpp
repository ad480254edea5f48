// The editor over its real artwork: handles and switch frames land where
// the images say, and the default state matches a reviewed picture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "editor/editor_images.h"
#include "graphics/embedded_files.h"
#include "plugin/param_table.h"
#include "tests/editor/editor_fixture.h"

namespace olvenna {
namespace {

using Artwork = test::EditorTest;

bool HaveArtwork() {
  for (const EditorImage& img : kEditorImages)
    if (!LoadEditorImage(img.id).HasPixels()) return false;
  return true;
}

// Straight colour of an image pixel (x, y).
IColor ImagePixel(const IBitmap& b, int x, int y) {
  const std::uint32_t p = b.View().Row(y)[x];
  return IColor(int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255));
}

// Share of the image's opaque pixels of `frame` found unchanged at (left, top).
double OpaqueMatch(IGraphics& g, const IBitmap& img, int frame, int left, int top) {
  int opaque = 0, same = 0;
  for (int y = 0; y < img.FrameHeight(); ++y) {
    for (int x = 0; x < img.W(); ++x) {
      const IColor c = ImagePixel(img, x, img.FrameTop(frame) + y);
      if (c.A != 255) continue;
      ++opaque;
      if (g.GetPixel(left + x, top + y) == c) ++same;
    }
  }
  return opaque ? double(same) / opaque : 0.0;
}

TEST_F(Artwork, FaderHandlesStandWhereTheirValuesPutThem) {
  if (!HaveArtwork()) GTEST_SKIP() << "the artwork is not built in";
  const IBitmap up = LoadEditorImage(kImgTriangleUp), down = LoadEditorImage(kImgTriangleDown);
  for (double v : {0.0, 0.25, 1.0}) {
    plug.SetParameterFromNormalised(kSize2, v);
    plug.SetParameterFromNormalised(kDepth2, v);
    Open();
    const int y = 360 + 47 * 2;
    // Handle left edges from the track's definition: 120 + (364 − width)·v.
    // The value text covers part of each handle.
    // Whole-number parameters: the handles show the value they landed on.
    const double size = Normalised(kSize2), depth = Normalised(kDepth2);
    EXPECT_GT(OpaqueMatch(G(), up, 1, 120 + int(335 * size), y - 24), 0.6) << "Size at " << v;
    EXPECT_GT(OpaqueMatch(G(), down, 1, 120 + int(337 * depth), y), 0.6) << "Depth at " << v;
    EXPECT_LT(OpaqueMatch(G(), up, 1, 120 + int(335 * size) + 15, y - 24), 0.4) << "Size at " << v;
  }
}

TEST_F(Artwork, RoomSwitchesShowTheirFrames) {
  if (!HaveArtwork()) GTEST_SKIP() << "the artwork is not built in";
  Open();
  for (int k = 0; k < 5; ++k) {
    const IBitmap img = LoadEditorImage(kImgV1 + k);
    const bool on = plug.GetParam(RoomEnableIndex(k))->Bool();
    const int y = 360 + 47 * k - 16;
    EXPECT_EQ(OpaqueMatch(G(), img, on ? 2 : 1, 60, y), 1.0) << "room " << k;
    Click(70, y + 5);
    G().Tick();
    EXPECT_EQ(OpaqueMatch(G(), img, on ? 1 : 2, 60, y), 1.0) << "room " << k << " after a click";
  }
}

std::string ReferencePath() {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/reference/controls_default.png";
}

// Everything the controls draw in the default state, over an empty
// background: the backdrop itself is the artwork's business and may be
// redrawn by a designer without touching this picture.
TEST_F(Artwork, DefaultControlsMatchTheReviewedPicture) {
  if (!HaveArtwork()) GTEST_SKIP() << "the artwork is not built in";
  Open();
  G().GetControl(0)->Hide(true);
  G().DrawAll();
  std::vector<unsigned char> png;
  ASSERT_TRUE(G().EncodePng(png));
  if (std::getenv("OLVENNA_UPDATE_REFERENCE")) {
    std::ofstream(ReferencePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    GTEST_SKIP() << "wrote " << ReferencePath();
  }
  std::ifstream in(ReferencePath(), std::ios::binary);
  ASSERT_TRUE(in) << ReferencePath() << " is missing (OLVENNA_UPDATE_REFERENCE=1 writes it)";
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const IBitmap ref = IBitmap::FromPng(bytes.data(), bytes.size(), 1);
  ASSERT_EQ(ref.W(), 960);
  ASSERT_EQ(ref.H(), 600);
  // Font rasterising differs a little between FreeType versions: a few
  // pixels of text may differ, nothing else.
  long differing = 0;
  double total = 0.0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 960; ++x) {
      const IColor a = G().GetPixel(x, y), b = ImagePixel(ref, x, y);
      const int d = std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
      total += d;
      if (d > 48) ++differing;
    }
  }
  EXPECT_LT(differing, 960 * 600 / 200) << "pixels that differ clearly";
  EXPECT_LT(total / (960.0 * 600.0), 1.5) << "mean difference per pixel";
}

}  // namespace
}  // namespace olvenna
