#include "tools/audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/commands.h"
#include "tools/memory_file.h"
#include "tools/quantize.h"

namespace olvenna::cli {

namespace {

// Bytes of one frame in a file of libsndfile's `format`; 0 where frames have
// no fixed size (compressed codecs).
int BytesPerFrame(int format, int channels) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return channels;
    case SF_FORMAT_PCM_16: return 2 * channels;
    case SF_FORMAT_PCM_24: return 3 * channels;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4 * channels;
    case SF_FORMAT_DOUBLE: return 8 * channels;
    default: return 0;
  }
}

// The frames the header of an open file announces; -1 when unknown.
// libsndfile counts the frames of a WAV, AIFF or Wave64 file from what the
// file holds; the size its header gives the audio shows only in the log of
// the header it parsed ("data : 1152000 (should be 912)"). A size of 0 or
// 0xFFFFFFFF is a stream's header written before its length was known.
sf_count_t AnnouncedFrames(SNDFILE* f, const SF_INFO& info) {
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) return info.frames;
  const struct {
    int type;
    const char* chunk;
    long long header;
  } chunks[] = {{SF_FORMAT_WAV, "data : ", 0}, {SF_FORMAT_W64, "data : ", 24}, {SF_FORMAT_AIFF, "SSND : ", 8}};
  const int frameBytes = BytesPerFrame(info.format, info.channels);
  for (const auto& c : chunks) {
    if ((info.format & SF_FORMAT_TYPEMASK) != c.type || frameBytes == 0) continue;
    std::vector<char> log(16384);
    sf_command(f, SFC_GET_LOG_INFO, log.data(), int(log.size()));
    const char* at = std::strstr(log.data(), c.chunk);
    if (!at) return -1;
    const long long bytes = std::strtoll(at + std::strlen(c.chunk), nullptr, 10) - c.header;
    if (bytes <= 0 || bytes >= 0xFFFFFFF0LL - c.header) return -1;
    return bytes / frameBytes;
  }
  return -1;
}

}  // namespace

bool ReadAudio(const std::string& path, Audio& audio, std::string& error, int rawRate) {
  SF_INFO info{};
  const bool raw = rawRate > 0 && FileEnding(path) == ".f32";
  if (raw) {
    info.samplerate = rawRate;
    info.channels = 1;
    info.format = SF_FORMAT_RAW | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
  }
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    if (access(path.c_str(), R_OK) != 0)
      error = "cannot open '" + path + "': " + std::strerror(errno);
    else if (FileEnding(path) == ".f32")
      error = "'" + path +
              "' holds raw floats, which say nothing of their rate; 'olvenna convolve' takes them as "
              "its response, or write the response as WAV ('olvenna ir --out FILE.wav')";
    else
      error = "'" + path + "' is not an audio file libsndfile can read (" + sf_strerror(nullptr) + ")";
    return false;
  }
  audio.rate = info.samplerate;
  audio.channels = info.channels;
  // Read until the file ends rather than for the frames the header gives:
  // a damaged header may announce any number (an Ogg file cut short gives
  // 2^63 - 1).
  const sf_count_t announced = raw ? -1 : AnnouncedFrames(f, info);
  constexpr sf_count_t kChunk = 65536;
  std::vector<float>& s = audio.samples;
  s.clear();
  sf_count_t got = 0;
  for (;;) {
    s.resize(size_t(got + kChunk) * size_t(info.channels));
    const sf_count_t n = sf_readf_float(f, s.data() + size_t(got) * size_t(info.channels), kChunk);
    got += std::max<sf_count_t>(n, 0);
    if (n < kChunk) break;
  }
  s.resize(size_t(got) * size_t(info.channels));
  s.shrink_to_fit();
  audio.frames = long(got);
  const std::string failure = sf_error(f) != 0 ? SndfileReason(sf_strerror(f)) : "";
  sf_close(f);
  const std::string frames = std::to_string(got) + " frame" + (got == 1 ? "" : "s");
  if (!failure.empty()) {
    Warn("'" + path + "' is damaged: decoding stopped after " + frames +
         (announced > got ? " of the " + std::to_string(announced) + " its header announces" : "") + " (" + failure +
         "); going on with what was read");
  } else if (announced > got) {
    Warn("'" + path + "' is truncated: its header announces " + std::to_string(announced) +
         " frames, the file holds " + std::to_string(got) + "; going on with what was read");
  } else if (struct stat st{}; raw && stat(path.c_str(), &st) == 0 && st.st_size % 4 != 0) {
    Warn("'" + path + "' is truncated: its " + std::to_string(st.st_size) +
         " bytes end in the middle of a 4-byte sample; going on with the " + frames + " before it");
  }
  return true;
}

std::string GuardSamples(Audio& audio, bool replacing) {
  const InputGuardCount c = GuardInput(audio.samples.data(), audio.samples.data(), int64_t(audio.samples.size()));
  if (c.Replaced() == 0) return "";
  auto samples = [](int64_t n) { return std::to_string(n) + " sample" + (n == 1 ? "" : "s"); };
  std::string what = "holds ";
  if (c.nonFinite > 0)
    what += samples(c.nonFinite) + (c.nonFinite == 1 ? " that is not a number" : " that are not numbers") +
            " or infinite" + (replacing ? " (taken as silence)" : "");
  if (c.nonFinite > 0 && c.limited > 0) what += " and ";
  if (c.limited > 0)
    what += samples(c.limited) + " louder than +120 dBFS, a magnitude of 1e6" + (replacing ? " (limited to it)" : "");
  const long frame = long(c.first / audio.channels);
  char where[128];
  std::snprintf(where, sizeof where, "; the first at %.3f s (frame %ld) on channel %d", double(frame) / audio.rate,
                frame, int(c.first % audio.channels) + 1);
  return what + where;
}

OutputFormat FloatWav() { return OutputFormat{FindAudioFormat("wav"), "32f"}; }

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
  const size_t bytesPerSample = format.bits == "16" ? 2 : format.bits == "24" ? 3 : 4;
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
    clipped = Quantize(audio.samples, std::stoi(format.bits), ints);
    wrote = sf_writef_int(f, ints.data(), audio.frames);
  } else if (format.format->codec == SF_FORMAT_MPEG_LAYER_III) {
    // The MP3 encoder takes samples within full scale: beyond it its
    // quantiser overflows and aborts the process (from about 5e5 on).
    std::vector<float> limited(audio.samples.size());
    for (size_t i = 0; i < limited.size(); ++i) {
      limited[i] = std::clamp(audio.samples[i], -1.0f, 1.0f);
      clipped += limited[i] != audio.samples[i];
    }
    wrote = sf_writef_float(f, limited.data(), audio.frames);
  } else {
    wrote = sf_writef_float(f, audio.samples.data(), audio.frames);
  }
  if (sf_close(f) != 0 || wrote != audio.frames) {
    error = "cannot write '" + path + "': the audio could not be encoded as " + std::string(format.format->title);
    return false;
  }
  if (!WriteBytes(path, file.bytes.data(), file.bytes.size(), error)) return false;
  if (clipped > 0)
    Warn(std::to_string(clipped) + " samples of '" + path + "' were beyond full scale and clipped" +
         (integer ? " to " + format.bits + " bits; lower the gain, or write 32-bit float (--bits 32f)"
                  : " (MP3 holds no more); lower the gain, or write a WAV file (32-bit float)"));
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
