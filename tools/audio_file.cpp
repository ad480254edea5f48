/*
 * Moves audio between files and interleaved float samples. Reading decodes the whole file through
 * libsndfile in one call. Writing either passes raw floats straight to WriteBytes, or encodes into
 * a MemoryFile first and hands over the finished bytes, so a failed encode never touches the
 * output path. Functions that can fail return false with a sentence in `error`, and their output
 * argument is not to be used then.
 */
#include "tools/audio_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/memory_file.h"
#include "tools/quantize.h"

namespace olvenna::cli {

bool ReadAudio(const std::string& path, Audio& audio, std::string& error) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    // libsndfile's own message says little about a missing or unreadable file, so access() is
    // asked for the system's reason in errno.
    if (access(path.c_str(), R_OK) != 0)
      error = "cannot open '" + path + "': " + std::strerror(errno);
    else
      error = "'" + path + "' is not an audio file libsndfile can read (" + sf_strerror(nullptr) + ")";
    return false;
  }
  audio.rate = info.samplerate;
  audio.channels = info.channels;
  audio.frames = long(info.frames);
  // One float per frame and channel, the room sf_readf_float needs: 48000 stereo frames take 96000
  // floats.
  audio.samples.assign(size_t(info.frames) * size_t(info.channels), 0.0f);
  const sf_count_t got = sf_readf_float(f, audio.samples.data(), info.frames);
  sf_close(f);
  // The header can promise more frames than the data holds, so a short read counts as damage, not
  // as a shorter file.
  if (got != info.frames) {
    error = "'" + path + "' is truncated or damaged: read " + std::to_string(got) + " of " +
            std::to_string(info.frames) + " frames";
    return false;
  }
  return true;
}

OutputFormat FloatWav() { return OutputFormat{FindAudioFormat("wav"), "32f"}; }

// `format` must already point at a table entry, as Resolve leaves it, and `samples` must hold
// frames times channels values.
bool WriteAudio(const std::string& path, const Audio& audio, const OutputFormat& format, std::string& error) {
  if (format.Raw()) {
    // x86-64 is little-endian, which is what the raw format promises.
    static_assert(sizeof(float) == 4);
    return WriteBytes(path, audio.samples.data(), audio.samples.size() * sizeof(float), error);
  }
  SF_INFO info{};
  info.samplerate = audio.rate;
  info.channels = audio.channels;
  info.format = format.SndfileFormat();
  // WAV files past 4 GiB need the 64-bit variant of the format.
  const bool integer = format.bits == "16" || format.bits == "24" || format.bits == "32";
  // Lossy formats also count as 4 bytes here; for them it only sizes the reservation below.
  const size_t bytesPerSample = format.bits == "16" ? 2 : format.bits == "24" ? 3 : 4;
  // The limit, 4026531840 bytes, stays below 4 GiB to leave room for headers. Stereo float at
  // 48000 Hz takes 384000 bytes a second and so crosses it just before 2 h 55 min. The submask
  // keeps the sample width while the container changes.
  if (format.format->major == SF_FORMAT_WAV && audio.samples.size() * bytesPerSample > 0xF0000000u)
    info.format = SF_FORMAT_RF64 | (info.format & SF_FORMAT_SUBMASK);
  MemoryFile file;
  file.bytes.reserve(audio.samples.size() * bytesPerSample + 128);
  SNDFILE* f = file.OpenForWriting(info);
  if (!f) {
    error = "cannot write '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  // The PEAK chunk carries a time stamp; without it equal audio gives equal files.
  sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  sf_count_t wrote = 0;
  long clipped = 0;
  if (integer) {
    std::vector<int32_t> ints;
    // Only reached for plain integer widths; stoi would also turn "32f" into 32.
    clipped = Quantize(audio.samples, std::stoi(format.bits), ints);
    wrote = sf_writef_int(f, ints.data(), audio.frames);
  } else {
    wrote = sf_writef_float(f, audio.samples.data(), audio.frames);
  }
  // sf_close comes first so that it runs in any case, and because closing completes the encoded
  // bytes.
  if (sf_close(f) != 0 || wrote != audio.frames) {
    error = "cannot write '" + path + "': the audio could not be encoded as " + std::string(format.format->title);
    return false;
  }
  if (!WriteBytes(path, file.bytes.data(), file.bytes.size(), error)) return false;
  if (clipped > 0)
    std::fprintf(stderr,
                 "olvenna: warning: %ld samples of '%s' were beyond full scale and clipped to %s bits; lower the "
                 "gain, or write 32-bit float (--bits 32f)\n",
                 clipped, path.c_str(), format.bits.c_str());
  return true;
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>& data, size_t limit, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  // One byte more than the limit, so the caller can tell a file that is too long: with a limit of
  // 100, a file of 100 bytes gives 100 and a longer one gives 101. Going over is not an error
  // here.
  data.assign(limit + 1, 0);
  const size_t got = std::fread(data.data(), 1, data.size(), f);
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    error = "cannot read '" + path + "'";
    return false;
  }
  data.resize(got);
  return true;
}

}  // namespace olvenna::cli
