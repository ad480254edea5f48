// Linux: the images travel in the module's embedded file table, by name.

#include "graphics/image_resources.h"

namespace olvenna {

EmbeddedFile FindImageResource(int, std::string_view fileName) { return FindEmbeddedFile(fileName); }

}  // namespace olvenna
