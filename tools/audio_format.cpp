/*
 * Turns an output name, --format and --bits into a concrete format and sample width, and finds out
 * by trial whether the installed libsndfile can write it. The static table behind AudioFormats
 * drives the rest: lookups hand out pointers into it, and messages and option checks are built
 * from its text. AddTo has to run before the command line is parsed and Resolve after it, since
 * Resolve reads what parsing stored. A command then passes the OutputFormat to CheckEncodable once
 * it knows the rate and channel count, because Resolve itself probes only at 48000 Hz in stereo.
 */
#include "tools/audio_format.h"

#include <sndfile.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <sstream>

#include "tools/closest_name.h"
#include "tools/memory_file.h"
#include "tools/option_checks.h"

namespace olvenna::cli {
namespace {

std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool Contains(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// A short encode of silence into memory: libsndfile refuses some rates only
// when the file is opened (Opus, MP3, FLAC), and Vorbis only by writing
// nothing.
bool TryEncode(const OutputFormat& format, int rate, int channels, std::string& why) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format.SndfileFormat();
  if (!sf_format_check(&info)) {
    why = "libsndfile does not offer it";
    return false;
  }
  MemoryFile file;
  SNDFILE* f = file.OpenForWriting(info);
  if (!f) {
    // No handle exists after a failed open, so the reason comes from libsndfile's global error,
    // which a null handle selects.
    why = SndfileReason(sf_strerror(nullptr));
    return false;
  }
  const std::vector<float> silence(size_t(1024 * channels), 0.0f);
  const sf_count_t wrote = sf_writef_float(f, silence.data(), 1024);
  // Closing flushes what the encoder still holds, so the bytes can be judged only after it. The
  // result is kept rather than returned at once, so that one test covers a short write, a failed
  // close and an empty file.
  const bool closed = sf_close(f) == 0;
  if (wrote != 1024 || !closed || file.bytes.empty()) {
    why = "the encoder takes no audio at that rate";
    return false;
  }
  return true;
}

// Whether the installed libsndfile writes `format` at all (MP3 needs a
// libsndfile built with its encoder).
bool Writable(const AudioFormat& format) {
  // Each format is probed once per run. The keys are views, which stay valid because the names
  // they point to live in the static table.
  static std::map<std::string_view, bool> known;
  auto it = known.find(format.name);
  if (it != known.end()) return it->second;
  // The first width listed stands for the whole format, so "24 16" is probed as 24. A raw format
  // never reaches the encode, as major 0 has no libsndfile code to try.
  OutputFormat probe{&format, Words(format.bits).empty() ? "" : Words(format.bits)[0]};
  std::string why;
  return known[format.name] = format.major == 0 || TryEncode(probe, 48000, 2, why);
}

// ".wav, .flac, … or .mp3": the endings of the formats this libsndfile writes.
std::string KnownEndings(bool raw) {
  std::vector<std::string> endings;
  for (const AudioFormat& f : AudioFormats())
    if ((raw || f.major != 0) && Writable(f))
      for (const std::string& e : Words(f.endings)) endings.push_back(e);
  return Alternatives(endings);
}

std::vector<std::string> FormatNames(bool raw) {
  std::vector<std::string> names;
  // Formats this libsndfile cannot write are listed too, so --format mp3 gets past the option
  // check and Resolve can explain that the encoder is absent.
  for (const AudioFormat& f : AudioFormats())
    if (raw || f.major != 0) names.emplace_back(f.name);
  return names;
}

}  // namespace

std::string SndfileReason(const char* message) {
  std::string why = message;
  // The prefix is 8 characters long, so "Error : Bad rate." becomes "Bad rate".
  if (why.rfind("Error : ", 0) == 0) why.erase(0, 8);
  if (!why.empty() && why.back() == '.') why.pop_back();
  return why;
}

const std::vector<AudioFormat>& AudioFormats() {
  // Order matters inside the strings: the first width is the default and the first ending is the
  // one messages suggest. Being static, the entries keep their addresses, which lets OutputFormat
  // hold a plain pointer and Resolve compare formats by address.
  static const std::vector<AudioFormat> formats = {
      {"wav", "WAV", ".wav", SF_FORMAT_WAV, 0, "32f 16 24 32"},
      {"flac", "FLAC", ".flac", SF_FORMAT_FLAC, 0, "24 16"},
      {"ogg", "Ogg Vorbis", ".ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS, ""},
      {"opus", "Opus", ".opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, ""},
      {"aiff", "AIFF", ".aif .aiff", SF_FORMAT_AIFF, 0, "32f 16 24 32"},
      {"caf", "CAF", ".caf", SF_FORMAT_CAF, 0, "32f 16 24 32"},
      {"w64", "Wave64", ".w64", SF_FORMAT_W64, 0, "32f 16 24 32"},
      {"mp3", "MP3", ".mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, ""},
      {"f32", "raw 32-bit float", ".f32", 0, 0, "32f"},
  };
  return formats;
}

const AudioFormat* FindAudioFormat(std::string_view name) {
  for (const AudioFormat& f : AudioFormats()) {
    if (f.name == name) return &f;
    for (const std::string& e : Words(f.endings))
      if (e.substr(1) == name) return &f;  // "aif" as well as "aiff"
  }
  return nullptr;
}

// Needs a non-null format with a non-zero major. A codec fixes the encoding by itself and leaves
// no width to add; otherwise any width but 16, 24 and 32 ends up as float.
int OutputFormat::SndfileFormat() const {
  if (format->codec != 0) return format->major | format->codec;
  const int width = bits == "16"   ? SF_FORMAT_PCM_16
                    : bits == "24" ? SF_FORMAT_PCM_24
                    : bits == "32" ? SF_FORMAT_PCM_32
                                   : SF_FORMAT_FLOAT;
  return format->major | width;
}

int OutputFormat::DitherBits() const { return bits == "16" ? 16 : bits == "24" ? 24 : 0; }

std::string Describe(const OutputFormat& format) {
  const std::string title(format.format->title);
  // The raw title already names its width, so adding one would say it twice.
  if (format.bits.empty() || format.Raw()) return title;
  return title + ", " + (format.bits == "32f" ? "32-bit float" : format.bits + "-bit");
}

std::string FileEnding(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // A dot in front marks a hidden file, not an ending, so "/a/.wav" gives "". Dots in folder names
  // were cut off above: "/a.b/take" gives "" as well.
  if (dot == std::string::npos || dot == 0) return "";
  return Lower(base.substr(dot));
}

bool CheckEncodable(const OutputFormat& format, int rate, int channels, const std::string& path, std::string& error) {
  if (format.Raw()) return true;
  std::string why;
  if (TryEncode(format, rate, channels, why)) return true;
  error = "cannot write '" + path + "' as " + std::string(format.format->title) + " at " + std::to_string(rate) +
          " Hz: " + why + "; choose another format, or resample";
  return false;
}

void FormatOptions::AddTo(CLI::App& command, bool raw) {
  // Kept for Resolve, so that the endings it accepts agree with the names offered here.
  mRaw = raw;
  const std::vector<std::string> names = FormatNames(raw);
  command
      .add_option("--format", mFormat,
                  "Output format when the name has no ending (standard output, a pipe, a device): " +
                      Alternatives(names) + (raw ? "" : " (default wav)"))
      ->type_name("FORMAT")
      ->check(CLI::Validator(
          [names](std::string& text) -> std::string {
            // The lookup knows f32 whatever the command, so the name it finds is also checked
            // against this command's list. Comparing the entry's own name lets "aif" through as
            // "aiff".
            if (FindAudioFormat(text) && Contains(names, std::string(FindAudioFormat(text)->name))) return "";
            return "must be " + Alternatives(names) + ", got '" + text + "'";
          },
          ""));
  command
      .add_option("--bits", mBits,
                  "Sample width: 16, 24 or 32-bit integer (16 and 24 dithered) or 32f, 32-bit float; default 32f, "
                  "24 for FLAC; none for the lossy ogg, opus and mp3")
      ->type_name("BITS")
      ->check(OneOf({"16", "24", "32", "32f"}));
}

bool FormatOptions::Resolve(const std::string& path, const std::string& fallback, OutputFormat& out,
                            std::string& error) const {
  const std::string ending = FileEnding(path);
  const AudioFormat* byEnding = nullptr;
  for (const AudioFormat& f : AudioFormats())
    if ((mRaw || f.major != 0) && Contains(Words(f.endings), ending)) byEnding = &f;
  const AudioFormat* chosen = mFormat.empty() ? byEnding : FindAudioFormat(mFormat);
  // Both pointers lead into the one table, so equal addresses mean the same format: --format aif
  // agrees with "x.aiff", while --format flac with "x.wav" is refused. An unknown ending leaves
  // byEnding null and gives way to --format.
  if (!mFormat.empty() && byEnding && byEnding != chosen) {
    error = "--format " + mFormat + " does not match the name '" + path + "'; give a name ending in " +
            std::string(Words(chosen->endings)[0]) + ", or leave --format out";
    return false;
  }
  // An unknown ending is refused before the fallback is looked at, so "take.xyz" fails where a
  // bare "take" may still become a WAV. Without mRaw, ".f32" counts as unknown too.
  if (!chosen && !ending.empty()) {
    error = "'" + path + "' has an ending this program does not write; use " + KnownEndings(mRaw) +
            ", or give --format";
    return false;
  }
  if (!chosen && !fallback.empty()) chosen = FindAudioFormat(fallback);
  if (!chosen) {
    error = "'" + path + "' has no ending that tells the format; name a " + KnownEndings(mRaw) +
            " file, or give --format";
    return false;
  }
  if (!Writable(*chosen)) {
    error = "the installed libsndfile cannot write " + std::string(chosen->title) +
            " (it was built without that encoder); choose another format, such as " + KnownEndings(mRaw);
    return false;
  }
  std::vector<std::string> widths = Words(chosen->bits);
  // Taken before the sort, which puts the widths in order for the message: "32f 16 24 32" has the
  // default 32f but is listed as 16, 24, 32, 32f.
  const std::string defaultBits = widths.empty() ? "" : widths[0];
  std::sort(widths.begin(), widths.end());
  if (!mBits.empty() && widths.empty()) {
    error = "--bits does not apply to " + std::string(chosen->title) + ", a lossy format; leave it out";
    return false;
  }
  if (!mBits.empty() && !Contains(widths, mBits)) {
    error = std::string(chosen->title) + " cannot hold --bits " + mBits + "; it takes " + Alternatives(widths) +
            (chosen->name == "flac" ? " (a WAV file holds 32-bit float)" : "");
    return false;
  }
  // The result is filled in only here, so a refused call leaves the caller's value as it was.
  out.format = chosen;
  out.bits = !mBits.empty() ? mBits : defaultBits;
  return true;
}

}  // namespace olvenna::cli
