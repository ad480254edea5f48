#pragma once
// A growing in-memory file for libsndfile, so that the whole encoded file
// (a header with its final sizes included) exists before a byte reaches the
// destination: that is what lets pipes and devices, which cannot seek back
// to patch a header, receive a file every reader accepts.

#include <sndfile.h>

#include <vector>

namespace olvenna::cli {

struct MemoryFile {
  std::vector<unsigned char> bytes;
  sf_count_t pos = 0;

  // Opens the memory file for writing with libsndfile; null on failure
  // (sf_strerror(nullptr) says why).
  SNDFILE* OpenForWriting(SF_INFO& info);
};

}  // namespace olvenna::cli
