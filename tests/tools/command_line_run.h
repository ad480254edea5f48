#pragma once
// The command line run as a user runs it, inside the test program: a
// folder of its own for the files, the line, and the audio it wrote.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/audio_file.h"
#include "tools/command_line.h"

namespace olvenna::cli::test {

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/olvenna-cli-XXXXXX";
    mPath = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(mPath); }
  std::string operator/(const std::string& name) const { return mPath + "/" + name; }

 private:
  std::string mPath;
};

// `olvenna` with these arguments; the exit code.
inline int RunLine(std::vector<std::string> args) {
  args.insert(args.begin(), "olvenna");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return RunCommandLine(int(argv.size()), argv.data());
}

inline Audio ReadBack(const std::string& path) {
  Audio a;
  std::string error;
  EXPECT_TRUE(ReadAudio(path, a, error)) << error;
  return a;
}

}  // namespace olvenna::cli::test
