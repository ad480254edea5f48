/*
 * Locates the module containing this code, reads embedded images from it, and widens UTF-8 text
 * for Windows calls.
 */
#include "graphics/win32/win32_module.h"

#include <algorithm>

#include "graphics/image_resources.h"

namespace olvenna {

HMODULE ThisModule() {
  HMODULE module = nullptr;
  // The function's own address identifies the module; the reference count is untouched, so the
  // handle must not be freed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

std::wstring WideText(std::string_view utf8) {
  // UTF-16 never needs more units than UTF-8 has bytes, so one call suffices; empty or failed
  // conversion leaves n at 0.
  std::wstring out(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), int(out.size()));
  out.resize(std::size_t(std::max(n, 0)));
  return out;
}

// The images are PNG resources of the module (type "PNG", by ID), compiled
// in with windres.
EmbeddedFile FindImageResource(int id, std::string_view) {
  const HMODULE module = ThisModule();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (!resource) return EmbeddedFile{};
  HGLOBAL loaded = LoadResource(module, resource);
  // The pointer refers to the loaded module's own memory, valid only while it stays loaded.
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return EmbeddedFile{};
  return EmbeddedFile{static_cast<const unsigned char*>(bytes), std::size_t(SizeofResource(module, resource))};
}

}  // namespace olvenna
