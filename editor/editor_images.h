#pragma once
// The editor's ten images: resource ID, file name, size and frame count.
// The sizes are what the layout is built on; a missing image becomes a
// placeholder of that size, so the controls keep their places and simply
// draw nothing.

#include <array>

#include "graphics/ibitmap.h"

namespace olvenna {

struct EditorImage {
  int id;
  const char* file;
  int width, height, frames;
};

enum EditorImageId : int {
  kImgBackground = 101,
  kImgCircle = 102,
  kImgTriangleDown = 103,  // Depth handle
  kImgTriangleUp = 104,    // Size handle
  kImgV1 = 105,            // to 109: the room switches
  kImgFastmode = 110,
};

inline constexpr std::array<EditorImage, 10> kEditorImages{{
    {101, "resources/img/Olvenna_v2_small.png", 960, 601, 1},
    {102, "resources/img/Circle_small.png", 28, 28, 1},
    {103, "resources/img/Triangle_small.png", 27, 24, 1},
    {104, "resources/img/TriangleUp_small.png", 29, 26, 1},
    {105, "resources/img/V1_small.png", 46, 45, 2},
    {106, "resources/img/V2_small.png", 46, 45, 2},
    {107, "resources/img/V3_small.png", 46, 44, 2},
    {108, "resources/img/V4_small.png", 46, 45, 2},
    {109, "resources/img/V5_small.png", 46, 45, 2},
    {110, "resources/img/Fastmode_small.png", 20, 39, 2},
}};

// [any-thread] The image with this ID from the module's resources, or a
// placeholder of its nominal size when it is missing or has another size.
IBitmap LoadEditorImage(int id);

}  // namespace olvenna
