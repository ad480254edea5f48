// Web links on Windows: the shell's "open" verb with the address as the one
// thing to open; no command line is built from it.

#include "graphics/win/win_module.h"
// (separate block: shellapi.h needs windows.h first)
#include <shellapi.h>

#include "graphics/link_opener.h"

namespace olvenna {

namespace {

class ShellLinkOpener final : public ILinkOpener {
 public:
  void Open(const std::string& page, const std::string& fallback) override {
    if (!OpenOne(page) && !fallback.empty()) OpenOne(fallback);
  }

 private:
  static bool OpenOne(const std::string& address) {
    const std::wstring wide = WideText(address);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) >
           32;
  }
};

}  // namespace

std::unique_ptr<ILinkOpener> CreatePlatformLinkOpener() { return std::make_unique<ShellLinkOpener>(); }

}  // namespace olvenna
