#include "tools/audio_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace olvenna::cli {
namespace {

// A growing in-memory file for libsndfile, so that the whole WAV (header with
// its final sizes included) exists before a byte reaches the destination:
// that is what lets pipes and devices, which cannot seek back to patch the
// header, receive a file every reader accepts.
struct MemoryFile {
  std::vector<unsigned char> bytes;
  sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : sf_count_t(m->bytes.size());
  if (base + offset < 0) return -1;
  m->pos = base + offset;
  return m->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const sf_count_t left = std::max<sf_count_t>(0, sf_count_t(m->bytes.size()) - m->pos);
  const sf_count_t n = std::min(count, left);
  if (n > 0) std::memcpy(ptr, m->bytes.data() + m->pos, size_t(n));
  m->pos += n;
  return n;
}

sf_count_t MemWrite(const void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  if (size_t(m->pos + count) > m->bytes.size()) m->bytes.resize(size_t(m->pos + count));
  std::memcpy(m->bytes.data() + m->pos, ptr, size_t(count));
  m->pos += count;
  return count;
}

sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

}  // namespace

bool ReadAudio(const std::string& path, Audio& audio, std::string& error) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    if (access(path.c_str(), R_OK) != 0)
      error = "cannot open '" + path + "': " + std::strerror(errno);
    else
      error = "'" + path + "' is not an audio file libsndfile can read (" + sf_strerror(nullptr) + ")";
    return false;
  }
  audio.rate = info.samplerate;
  audio.channels = info.channels;
  audio.frames = long(info.frames);
  audio.samples.assign(size_t(info.frames) * size_t(info.channels), 0.0f);
  const sf_count_t got = sf_readf_float(f, audio.samples.data(), info.frames);
  sf_close(f);
  if (got != info.frames) {
    error = "'" + path + "' is truncated or damaged: read " + std::to_string(got) + " of " +
            std::to_string(info.frames) + " frames";
    return false;
  }
  return true;
}

bool WriteFloatWav(const std::string& path, const Audio& audio, std::string& error) {
  SF_INFO info{};
  info.samplerate = audio.rate;
  info.channels = audio.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  // Files past 4 GiB need the 64-bit variant of the format.
  if (audio.samples.size() * sizeof(float) > 0xF0000000u) info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  MemoryFile file;
  file.bytes.reserve(audio.samples.size() * sizeof(float) + 128);
  SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (!f) {
    error = "cannot write '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  // The PEAK chunk carries a time stamp; without it equal audio gives equal files.
  sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  const sf_count_t wrote = sf_writef_float(f, audio.samples.data(), audio.frames);
  if (sf_close(f) != 0 || wrote != audio.frames) {
    error = "cannot write '" + path + "': the audio could not be encoded";
    return false;
  }
  return WriteBytes(path, file.bytes.data(), file.bytes.size(), error);
}

bool WriteRawFloat(const std::string& path, const std::vector<float>& samples, std::string& error) {
  // x86-64 is little-endian, which is what the raw format promises.
  static_assert(sizeof(float) == 4);
  return WriteBytes(path, samples.data(), samples.size() * sizeof(float), error);
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>& data, size_t limit, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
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
