#pragma once
// Opening web addresses on POSIX desktops (Linux, BSD). Every call is
// [main-thread, allocates] (tags: framework/thread_contract.h): it starts a
// process and looks at it once per frame, never waiting for it.

#include <string>
#include <vector>

#include <sys/types.h>

#include "graphics/link_opener.h"

namespace olvenna {

// Runs `program` (xdg-open by default, found on PATH) directly with the
// address as its one argument: no shell is involved, so no character of the
// address is interpreted. The child is reaped by Poll (or by the destructor);
// a failed start or a non-zero exit status starts the fallback.
class SpawnLinkOpener final : public ILinkOpener {
 public:
  explicit SpawnLinkOpener(std::string program = "xdg-open");
  ~SpawnLinkOpener() override;
  void Open(const std::string& page, const std::string& fallback) override;
  void Poll() override;
  // Children started and not yet reaped.
  int Pending() const { return static_cast<int>(mChildren.size()); }

 private:
  struct Child {
    pid_t pid;
    std::string fallback;
  };
  // Returns the child's process ID, or −1 when it could not be started.
  pid_t Spawn(const std::string& address) const;
  void StartOrFallBack(const std::string& page, const std::string& fallback);

  std::string mProgram;
  std::vector<Child> mChildren;
};

}  // namespace olvenna
