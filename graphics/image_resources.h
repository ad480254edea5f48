#pragma once
// The editor's images as the module carries them: by resource ID and file
// name. Each platform keeps them its own way (Linux: the module's embedded
// file table, by name; Windows: PNG resources of the DLL, by ID).
//
// Threads: tags of framework/thread_contract.h.

#include <string_view>

#include "graphics/embedded_files.h"

namespace olvenna {

// [any-thread] The image's PNG bytes, empty when the module has none.
EmbeddedFile FindImageResource(int id, std::string_view fileName);

}  // namespace olvenna
