#pragma once
// Where the command line writes its results, with the rules a user of Unix
// tools expects:
// - a regular file, or a name that does not exist yet: the bytes go to a
//   temporary file beside it, which is renamed over it once complete, so an
//   error never leaves a half-written output (an existing file keeps its
//   permission bits);
// - a symbolic link: the same, applied to the file the link points to; the
//   link stays a link;
// - a character device, a named pipe or a socket (/dev/null, a terminal, a
//   pipe to another program): opened and written straight into, never
//   renamed or removed; a named pipe waits for its reader, as with `cat`;
// - "-", or a name for our own standard output (/dev/stdout, /dev/fd/1):
//   our standard output, written straight into.
// Anything else (a folder, a block device) is refused with a sentence that
// says so.

#include <cstddef>
#include <string>
#include <vector>

namespace olvenna::cli {

// Writes all `size` bytes to `path`. Returns false with `error` set to a
// sentence for the user.
bool WriteBytes(const std::string& path, const void* data, std::size_t size, std::string& error);

// A check before long work: whether WriteBytes could write `path` now (its
// folder exists and is writable, or the stream can be opened for writing).
bool OutputWritable(const std::string& path, std::string& error);

// A check before any work: that `path` does not resolve to one of
// `inputs` (the same name, a hard link, a symbolic link, or our standard
// output redirected onto it), which writing it would destroy. False with
// `error` set when it does.
bool OutputSeparate(const std::string& path, const std::vector<std::string>& inputs, std::string& error);

// Whether `path` is "-" or names the stream this process has as its
// standard output, so that messages must not go there.
bool NamesStandardOutput(const std::string& path);

}  // namespace olvenna::cli
