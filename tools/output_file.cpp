#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace olvenna::cli {
namespace {

std::string Cannot(const std::string& path, const std::string& why) { return "cannot write '" + path + "': " + why; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The standard stream (1 or 2) that is the same file as `st`, or -1.
int StandardStreamFor(const struct stat& st) {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own {};
    if (fstat(fd, &own) == 0 && SameFile(own, st)) return fd;
  }
  return -1;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

// Follows a chain of symbolic links to the name it ends at, which may not
// exist yet (a dangling link names the file to create). Relative link
// targets are taken from the link's own folder.
bool FollowLinks(std::string& path, std::string& error) {
  const std::string asked = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string target(std::size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) {
      error = Cannot(asked, std::strerror(errno));
      return false;
    }
    target.resize(std::size_t(n));
    if (target.empty() || target[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  error = Cannot(asked, "too many levels of symbolic links");
  return false;
}

// Writes into a stream that is not a regular file: it cannot be replaced,
// only written to.
bool WriteStream(const std::string& path, const struct stat& st, const void* data, std::size_t size,
                 std::string& error) {
  const int standard = StandardStreamFor(st);
  const int fd = standard >= 0 ? standard : open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = Cannot(path, std::strerror(errno));
    return false;
  }
  const bool ok = WriteAll(fd, data, size);
  const int saved = errno;
  const bool closed = standard >= 0 || close(fd) == 0;
  if (!ok || !closed) {
    error = Cannot(path, std::strerror(ok ? errno : saved));
    return false;
  }
  return true;
}

// Writes `finalPath` (a regular file or a name not yet taken) through a
// temporary file beside it, renamed into place once complete.
bool WriteReplacing(const std::string& shown, const std::string& finalPath, const struct stat* existing,
                    const void* data, std::size_t size, std::string& error) {
  const std::string tmp = finalPath + ".tmp-" + std::to_string(getpid());
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = Cannot(shown, std::strerror(errno));
    return false;
  }
  if (existing) (void)fchmod(fd, existing->st_mode & 07777);
  const bool wrote = WriteAll(fd, data, size);
  const bool ok = close(fd) == 0 && wrote;
  if (!ok) {
    error = Cannot(shown, "disk full or write error");
  } else if (rename(tmp.c_str(), finalPath.c_str()) != 0) {
    error = Cannot(shown, std::strerror(errno));
  } else {
    return true;
  }
  unlink(tmp.c_str());
  return false;
}

}  // namespace

bool OutputWritable(const std::string& path, std::string& error) {
  if (path == "-") return true;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      error = Cannot(path, "it is a folder; give a file name");
      return false;
    }
    if (access(path.c_str(), W_OK) == 0 || StandardStreamFor(st) >= 0) return true;
    error = Cannot(path, std::strerror(errno));
    return false;
  }
  std::string finalPath = path;
  if (!FollowLinks(finalPath, error)) return false;
  const std::size_t slash = finalPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : finalPath.substr(0, slash);
  if (access(dir.c_str(), W_OK) == 0) return true;
  error = Cannot(path, "its folder is missing or not writable");
  return false;
}

bool OutputSeparate(const std::string& path, const std::vector<std::string>& inputs, std::string& error) {
  struct stat out {};
  if (path == "-" ? fstat(STDOUT_FILENO, &out) != 0 : stat(path.c_str(), &out) != 0) return true;  // a new file
  // Only files can be destroyed so: a device or a pipe as input and output
  // (/dev/stdin and /dev/stdout on one terminal) are two streams.
  if (!S_ISREG(out.st_mode)) return true;
  for (const std::string& in : inputs) {
    struct stat st {};
    if (in.empty() || in == "-" || stat(in.c_str(), &st) != 0 || !SameFile(st, out)) continue;
    const std::string shown = path == "-" ? "standard output" : "'" + path + "'";
    error = "cannot write " + shown + ": it is the input '" + in + "'" +
            (path == in ? "" : " (the same file under another name)") +
            ", which writing would destroy; give another output name";
    return false;
  }
  return true;
}

bool NamesStandardOutput(const std::string& path) {
  if (path == "-") return true;
  struct stat st {};
  struct stat out {};
  return stat(path.c_str(), &st) == 0 && fstat(STDOUT_FILENO, &out) == 0 && SameFile(st, out);
}

bool WriteBytes(const std::string& path, const void* data, std::size_t size, std::string& error) {
  if (path == "-") {
    if (WriteAll(STDOUT_FILENO, data, size)) return true;
    error = Cannot("standard output", std::strerror(errno));
    return false;
  }
  // The kernel's view first: it also follows the links of /dev/stdout and
  // /proc/self/fd, whose targets ("pipe:[…]") are no file names.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    std::string finalPath = path;  // a dangling link names the file to create
    if (errno != ENOENT) {
      error = Cannot(path, std::strerror(errno));
      return false;
    }
    return FollowLinks(finalPath, error) && WriteReplacing(path, finalPath, nullptr, data, size, error);
  }
  if (S_ISREG(st.st_mode)) {
    // Our own standard output redirected to a file is written as a stream:
    // the shell holds it open, and renaming over it would detach it.
    if (StandardStreamFor(st) >= 0) return WriteStream(path, st, data, size, error);
    std::string finalPath = path;
    return FollowLinks(finalPath, error) && WriteReplacing(path, finalPath, &st, data, size, error);
  }
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return WriteStream(path, st, data, size, error);
  if (S_ISSOCK(st.st_mode) && StandardStreamFor(st) >= 0) return WriteStream(path, st, data, size, error);
  if (S_ISDIR(st.st_mode)) {
    error = Cannot(path, "it is a folder; give a file name");
  } else {
    error = Cannot(path, "it is a block device, socket or other special file; give a file, a pipe or '-'");
  }
  return false;
}

}  // namespace olvenna::cli
