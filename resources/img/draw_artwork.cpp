// olvenna_artwork: paints the editor's ten images into a folder.
//
//   olvenna_artwork OUTDIR [--overlay FILE] [--proof FILE]
//
// The images are drawn from code, deterministically, so the artwork can be
// regenerated and reviewed like any other source; a designer may still
// replace the PNGs by hand. --overlay writes the background with every
// control rectangle outlined; --proof writes the editor as it looks with the
// controls drawn over the artwork at sample values.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "resources/img/artwork_elements.h"
#include "resources/img/artwork_pictures.h"

namespace olvenna::artwork {

namespace {

using FramePainter = std::function<void(cairo_t* cr, int frame, double width, double height)>;

// A vertical strip: each frame is painted in its own rows and clipped to
// them, so nothing bleeds into the rows the editor skips.
Surface PaintStrip(const ImageSpec& spec, const FramePainter& paint) {
  Surface s = NewSurface(CAIRO_FORMAT_ARGB32, spec.width, spec.height);
  Context cr = NewContext(s);
  for (int i = 1; i <= spec.frames; ++i) {
    const FrameRows rows = StripFrame(spec.height, spec.frames, i);
    cairo_save(cr.get());
    cairo_translate(cr.get(), 0, rows.top);
    cairo_rectangle(cr.get(), 0, 0, spec.width, rows.height);
    cairo_clip(cr.get());
    paint(cr.get(), i, spec.width, rows.height);
    cairo_restore(cr.get());
  }
  return s;
}

void Write(const Surface& s, const std::string& dir, const ImageSpec& spec) {
  const int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
  if (w != spec.width || h != spec.height) throw std::logic_error(std::string("wrong size for ") + spec.file);
  WritePng(s, dir + "/" + spec.file);
}

void WriteAll(const Fonts& fonts, const std::string& dir) {
  Write(PaintBackground(fonts), dir, kBackgroundImage);
  Write(PaintStrip(kRingImage,
                   [](cairo_t* cr, int, double w, double h) { PaintGreenRing(cr, w / 2, h / 2, w / 2 - 3, 2.6); }),
        dir, kRingImage);
  Write(PaintStrip(kDepthHandleImage, [](cairo_t* cr, int, double w, double h) { PaintDepthHandle(cr, w, h); }), dir,
        kDepthHandleImage);
  Write(PaintStrip(kSizeHandleImage, [](cairo_t* cr, int, double w, double h) { PaintSizeHandle(cr, w, h); }), dir,
        kSizeHandleImage);
  for (int k = 0; k < kRoomCount; ++k) {
    const ImageSpec& spec = kRoomSwitchImages[k];
    Write(PaintStrip(spec, [&](cairo_t* cr, int frame, double w,
                               double h) { PaintRoomSwitch(cr, fonts, k, frame == 2, w, h); }),
          dir, spec);
  }
  Write(PaintStrip(kFastModeImage,
                   [](cairo_t* cr, int frame, double w, double h) {
                     if (frame == 1)
                       PaintGreenRing(cr, w / 2, h / 2, 7, 2.2);
                     else
                       PaintFilledRing(cr, w / 2, h / 2, 7, 2.2);
                   }),
        dir, kFastModeImage);
}

}  // namespace
}  // namespace olvenna::artwork

int main(int argc, char** argv) {
  using namespace olvenna::artwork;
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: olvenna_artwork OUTDIR [--overlay FILE] [--proof FILE]\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    std::filesystem::create_directories(dir);
    Fonts fonts;
    WriteAll(fonts, dir);
    for (int i = 2; i + 1 < argc; i += 2) {
      const std::string option = argv[i], file = argv[i + 1];
      if (option == "--overlay")
        WriteOverlayProof(dir, file);
      else if (option == "--proof")
        WriteEditorProof(fonts, dir, file);
      else
        throw std::invalid_argument("unknown option " + option);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "olvenna_artwork: %s\n", e.what());
    return 1;
  }
  return 0;
}
