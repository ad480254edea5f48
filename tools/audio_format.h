#pragma once
// The formats the command line writes audio in, chosen by the output name's
// ending or by --format, with the sample width --bits asks for.

#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace olvenna::cli {

struct AudioFormat {
  std::string_view name;     // as --format takes it: "wav"
  std::string_view title;    // for messages: "WAV"
  std::string_view endings;  // the file-name endings, space-separated: ".aif .aiff"
  int major;                 // libsndfile's container (SF_FORMAT_WAV …), 0 for raw floats
  int codec;                 // libsndfile's codec of a lossy format, 0 for the others
  std::string_view bits;     // the --bits choices, the default first; "" for lossy formats
};

// The audio formats, then raw floats ("f32", offered by `ir` only).
const std::vector<AudioFormat>& AudioFormats();
const AudioFormat* FindAudioFormat(std::string_view name);

// What a file is written as: its format and sample width ("16", "24", "32"
// integer, "32f" float; "" for a lossy format).
struct OutputFormat {
  const AudioFormat* format = nullptr;
  std::string bits;

  bool Raw() const { return format->major == 0; }
  // libsndfile's format code (container and sample width or codec).
  int SndfileFormat() const;
  // 16 or 24 when samples are reduced to that many bits (with dither), else 0.
  int DitherBits() const;
};

// "FLAC, 24-bit", "WAV, 32-bit float", "Ogg Vorbis": for "wrote …" lines.
std::string Describe(const OutputFormat& format);

// The ending of the last part of `path` ("/a/b.Flac" -> ".flac", lower
// case), "" when it has none.
std::string FileEnding(const std::string& path);

// Whether `format` can be written at `rate` with `channels` by the installed
// libsndfile (it tries a short encode in memory); false with `error` set to
// a sentence naming `path`, the format and what to do.
bool CheckEncodable(const OutputFormat& format, int rate, int channels, const std::string& path, std::string& error);

// A message of libsndfile's (sf_strerror) as a clause of ours: without its
// "Error : " and its full stop.
std::string SndfileReason(const char* message);

// --format and --bits, shared by the commands that write audio.
class FormatOptions {
 public:
  // Declares the options on `command`; `raw` offers f32 as well (`ir`).
  void AddTo(CLI::App& command, bool raw);
  // The format for `path`: --format, or else the name's ending, or else
  // `fallback` (a format name; "" when the name must say it). A known
  // ending that disagrees with --format, an unknown ending without
  // --format, and a --bits the format cannot hold are refused.
  bool Resolve(const std::string& path, const std::string& fallback, OutputFormat& out, std::string& error) const;

 private:
  std::string mFormat, mBits;
  bool mRaw = false;
};

}  // namespace olvenna::cli
