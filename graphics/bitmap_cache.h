#pragma once
// Images by resource ID, decoded once per process and shared by every
// editor. The file name must end in "png" (any case); the image is found
// among the module's images (image_resources.h) and cached under the ID.
//
// Threads: tags of framework/thread_contract.h.

#include <string_view>

#include "graphics/ibitmap.h"

namespace olvenna {

// [any-thread, allocates, locks] Decodes on first use. A missing or undecodable image gives an empty bitmap
// (W() == 0, no pixels); drawing it draws nothing. A file name not ending in
// "png" also gives an empty bitmap.
IBitmap LoadBitmapResource(int id, std::string_view fileName, int frames);

}  // namespace olvenna
