/*
 * Hands each address to a separate process and tracks that process in mChildren until waitpid
 * reports on it. Each entry carries the fallback to try if its process fails; the entry for a
 * fallback carries an empty string, so a request ends after two tries at most. Open starts the
 * first process, and later Poll calls discover failures that only show once it has run.
 */
#include "graphics/linux/spawn_link_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace olvenna {

namespace {
// How long a closing editor waits for openers still running before it
// leaves them to the system.
constexpr auto kCloseWait = std::chrono::seconds(2);
}  // namespace

SpawnLinkOpener::SpawnLinkOpener(std::string program) : mProgram(std::move(program)) {}

SpawnLinkOpener::~SpawnLinkOpener() {
  // Entries are only reaped here: a child that fails during the wait no longer starts its
  // fallback.
  const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
  while (!mChildren.empty() && std::chrono::steady_clock::now() < deadline) {
    for (auto it = mChildren.begin(); it != mChildren.end();) {
      int status = 0;
      const pid_t r = waitpid(it->pid, &status, WNOHANG);
      // A finished child and a waitpid error both drop the entry, so a child that cannot be waited
      // for does not hold up closing.
      it = r == 0 ? it + 1 : mChildren.erase(it);
    }
    if (!mChildren.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

pid_t SpawnLinkOpener::Spawn(const std::string& address) const {
  // The address is one argument of its own: no shell, nothing interpreted.
  std::string program = mProgram, arg = address;
  // argv takes pointers to writable chars, hence the local copies of both strings.
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

void SpawnLinkOpener::StartOrFallBack(const std::string& page, const std::string& fallback) {
  if (!page.empty()) {
    const pid_t pid = Spawn(page);
    if (pid > 0) {
      mChildren.push_back(Child{pid, fallback});
      return;
    }
  }
  if (!fallback.empty()) {
    const pid_t pid = Spawn(fallback);
    if (pid > 0) mChildren.push_back(Child{pid, std::string()});
  }
}

void SpawnLinkOpener::Open(const std::string& page, const std::string& fallback) { StartOrFallBack(page, fallback); }

void SpawnLinkOpener::Poll() {
  // Collected first and started after the loop, because StartOrFallBack appends to mChildren and
  // could invalidate the iterator.
  std::vector<std::string> fallbacks;
  for (auto it = mChildren.begin(); it != mChildren.end();) {
    int status = 0;
    const pid_t r = waitpid(it->pid, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) {
      ++it;
      continue;
    }
    // r < 0 otherwise: someone else reaped it (SIGCHLD ignored); nothing to judge.
    const bool failed = r > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A child ended by a signal counts as failed too, not only one with a non-zero exit status.
    if (failed && !it->fallback.empty()) fallbacks.push_back(it->fallback);
    it = mChildren.erase(it);
  }
  for (const std::string& f : fallbacks) StartOrFallBack(f, std::string());
}

std::unique_ptr<ILinkOpener> CreatePlatformLinkOpener() { return std::make_unique<SpawnLinkOpener>(); }

}  // namespace olvenna
