// Windows: the images are PNG resources of the module (type "PNG", by ID),
// compiled in with windres.

#include "graphics/image_resources.h"
#include "graphics/win/win_module.h"

namespace olvenna {

EmbeddedFile FindImageResource(int id, std::string_view) {
  const HMODULE module = ThisModule();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (!resource) return EmbeddedFile{};
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return EmbeddedFile{};
  return EmbeddedFile{static_cast<const unsigned char*>(bytes), std::size_t(SizeofResource(module, resource))};
}

}  // namespace olvenna
