#pragma once
// Reading and writing audio files for the command line (libsndfile).
// Files are encoded whole in memory and then written by the rules of
// output_file.h (never a half-written regular file; pipes and devices get a
// complete stream).

#include <string>
#include <vector>

#include "tools/output_file.h"

namespace olvenna::cli {

struct Audio {
  int rate = 0;
  int channels = 0;
  long frames = 0;
  std::vector<float> samples;  // interleaved

  float At(long frame, int channel) const { return samples[size_t(frame) * size_t(channels) + size_t(channel)]; }
};

// Returns false and sets `error` to a sentence for the user.
bool ReadAudio(const std::string& path, Audio& audio, std::string& error);
bool WriteFloatWav(const std::string& path, const Audio& audio, std::string& error);
// Raw little-endian float32 samples, one channel.
bool WriteRawFloat(const std::string& path, const std::vector<float>& samples, std::string& error);
// Reads a whole small file; false with `error` set when it cannot.
bool ReadBytes(const std::string& path, std::vector<unsigned char>& data, size_t limit, std::string& error);

}  // namespace olvenna::cli
