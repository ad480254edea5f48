/*
 * Finds the module from the address of its own code and converts text in one pass.
 */
#include "graphics/win/win_module.h"

#include <algorithm>

namespace olvenna {

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

std::wstring WideText(std::string_view utf8) {
  // UTF-16 never needs more units than UTF-8 has bytes, so this size suffices; a failed conversion
  // gives an empty string.
  std::wstring out(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), int(out.size()));
  out.resize(std::size_t(std::max(n, 0)));
  return out;
}

}  // namespace olvenna
