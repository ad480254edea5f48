#pragma once
// Reading and writing audio files for the command line (libsndfile).
// Files are encoded whole in memory and then written by the rules of
// output_file.h (never a half-written regular file; pipes and devices get a
// complete stream).

#include <string>
#include <vector>

#include "tools/audio_format.h"
#include "tools/output_file.h"

namespace olvenna::cli {

struct Audio {
  int rate = 0;
  int channels = 0;
  long frames = 0;
  std::vector<float> samples;  // interleaved

  float At(long frame, int channel) const { return samples[size_t(frame) * size_t(channels) + size_t(channel)]; }
};

// Returns false and sets `error` to a sentence for the user. Reads every
// format libsndfile reads.
bool ReadAudio(const std::string& path, Audio& audio, std::string& error);
// Writes `audio` in `format` (raw floats: the interleaved samples,
// little-endian). Samples clipped by an integer format are reported on
// standard error.
bool WriteAudio(const std::string& path, const Audio& audio, const OutputFormat& format, std::string& error);
// 32-bit float WAV.
OutputFormat FloatWav();
// Reads a whole small file; false with `error` set when it cannot.
bool ReadBytes(const std::string& path, std::vector<unsigned char>& data, size_t limit, std::string& error);

}  // namespace olvenna::cli
