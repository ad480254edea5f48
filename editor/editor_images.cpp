#include "editor/editor_images.h"

#include "graphics/bitmap_cache.h"

namespace olvenna {

IBitmap LoadEditorImage(int id) {
  for (const EditorImage& img : kEditorImages) {
    if (img.id != id) continue;
    IBitmap b = LoadBitmapResource(img.id, img.file, img.frames);
    // An image of another size would break the geometry the layout relies on.
    if (b.W() == img.width && b.H() == img.height) return b;
    return IBitmap::Placeholder(img.width, img.height, img.frames);
  }
  return IBitmap();
}

}  // namespace olvenna
