#pragma once
// Opening a web address in the user's browser: the one platform service the
// editor needs besides a window. The graphics object owns one opener, made
// by CreatePlatformLinkOpener; each system supplies its own (POSIX
// desktops: linux/spawn_link_opener.h; Windows: the shell's, in win/).
//
// Threads: tags of framework/thread_contract.h.

#include <memory>
#include <string>

namespace olvenna {

class ILinkOpener {
 public:
  virtual ~ILinkOpener() = default;
  // [main-thread] Starts opening `page`; if that fails, `fallback` is tried
  // (when not empty). Never waits for the browser.
  virtual void Open(const std::string& page, const std::string& fallback) = 0;
  // [main-thread] Called once per frame: finish what was started.
  virtual void Poll() {}
};

// [main-thread] The opener of the platform the module is built for.
std::unique_ptr<ILinkOpener> CreatePlatformLinkOpener();

}  // namespace olvenna
