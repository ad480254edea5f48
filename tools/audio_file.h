#pragma once
// Reading and writing audio files for the command line (libsndfile).
// Files are encoded whole in memory and then written by the rules of
// output_file.h (never a half-written regular file; pipes and devices get a
// complete stream).

#include <string>
#include <vector>

#include "engine/input_guard.h"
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

// Reads every format libsndfile reads; false with `error` set to a
// sentence for the user when it cannot read the file at all. With `rawRate`
// > 0, a name ending in .f32 holds raw little-endian mono floats at that
// rate (what `ir` writes). A file that ends before the frames its header
// announces, or whose decoding fails part way, is read as far as it goes,
// with a warning on standard error that says so.
bool ReadAudio(const std::string& path, Audio& audio, std::string& error, int rawRate = 0);
// Applies the input rule (engine/input_guard.h) to every sample of `audio`
// and says what it replaced, for a message about the file: "holds 2 samples
// that are not numbers or infinite (taken as silence); the first at 0.021 s
// (frame 1001) on channel 2", without the parentheses unless `replacing`
// (for a refusal). "" when it replaced nothing.
std::string GuardSamples(Audio& audio, bool replacing = true);
// Writes `audio` in `format` (raw floats: the interleaved samples,
// little-endian). Samples clipped by an integer format are reported on
// standard error.
bool WriteAudio(const std::string& path, const Audio& audio, const OutputFormat& format, std::string& error);
// 32-bit float WAV.
OutputFormat FloatWav();
// Reads a whole small file; false with `error` set when it cannot.
bool ReadBytes(const std::string& path, std::vector<unsigned char>& data, size_t limit, std::string& error);

}  // namespace olvenna::cli
