#include "tools/audio_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace olvenna::cli {
namespace {

// A temporary name in the target's folder, so rename() stays on one file system.
std::string TempNameFor(const std::string& path) {
  return path + ".tmp-" + std::to_string(getpid());
}

bool Publish(const std::string& tmp, const std::string& path, std::string& error) {
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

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
  const std::string tmp = TempNameFor(path);
  SF_INFO info{};
  info.samplerate = audio.rate;
  info.channels = audio.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  // Files past 4 GiB need the 64-bit variant of the format.
  if (audio.samples.size() * sizeof(float) > 0xF0000000u) info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
  if (!f) {
    error = "cannot write '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  const sf_count_t wrote = sf_writef_float(f, audio.samples.data(), audio.frames);
  const bool ok = wrote == audio.frames && sf_close(f) == 0;
  if (!ok) {
    error = "cannot write '" + path + "': disk full or write error";
    std::remove(tmp.c_str());
    return false;
  }
  return Publish(tmp, path, error);
}

bool WriteRawFloat(const std::string& path, const std::vector<float>& samples, std::string& error) {
  // x86-64 is little-endian, which is what the raw format promises.
  static_assert(sizeof(float) == 4);
  return WriteBytes(path, samples.data(), samples.size() * sizeof(float), error);
}

bool WriteBytes(const std::string& path, const void* data, size_t size, std::string& error) {
  const std::string tmp = TempNameFor(path);
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  const size_t wrote = size ? std::fwrite(data, 1, size, f) : 0;
  const bool ok = wrote == size && std::fclose(f) == 0;
  if (!ok) {
    error = "cannot write '" + path + "': disk full or write error";
    std::remove(tmp.c_str());
    return false;
  }
  return Publish(tmp, path, error);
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
