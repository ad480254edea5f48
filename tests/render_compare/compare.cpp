// olvenna_render_compare: the Linux half of comparing the platforms' builds.
//   impulse OUT.wav RATE [SECONDS]  the impulse the render host plays, as a
//                                   stereo float WAV (1 left, 0.5 right),
//                                   followed by SECONDS of silence (for
//                                   hosts that play no tail of their own)
//   check REF.wav OTHER.f32         the relative RMS difference of the other
//                                   build's output (interleaved stereo 32-bit
//                                   floats) from REF over their common length;
//                                   exit code 1 above 1e-5 or when the
//                                   lengths differ by more than a block.
//   frames REF.wav                  the number of frames of REF.

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kLimit = 1e-5;
constexpr long kLengthSlack = 65536;

int Impulse(const char* path, int rate, double seconds) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "compare: cannot write %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  std::vector<float> frames(2 + 2 * std::size_t(std::lround(seconds * rate)), 0.0f);
  frames[0] = 1.0f, frames[1] = 0.5f;
  sf_writef_float(f, frames.data(), sf_count_t(frames.size() / 2));
  return sf_close(f) == 0 ? 0 : 1;
}

int Check(const char* refPath, const char* otherPath) {
  SF_INFO info{};
  SNDFILE* f = sf_open(refPath, SFM_READ, &info);
  if (!f || info.channels != 2) {
    std::fprintf(stderr, "compare: %s is not a stereo sound file\n", refPath);
    return 1;
  }
  std::vector<float> ref(size_t(info.frames) * 2);
  sf_readf_float(f, ref.data(), info.frames);
  sf_close(f);
  std::vector<float> other;
  if (std::FILE* g = std::fopen(otherPath, "rb")) {
    float buffer[4096];
    for (size_t n; (n = std::fread(buffer, sizeof(float), 4096, g)) > 0;)
      other.insert(other.end(), buffer, buffer + n);
    std::fclose(g);
  }
  const size_t common = std::min(ref.size(), other.size());
  double diff = 0, energy = 0;
  for (size_t i = 0; i < common; ++i) {
    diff += (double(ref[i]) - other[i]) * (double(ref[i]) - other[i]);
    energy += double(ref[i]) * ref[i];
  }
  const double relative = energy > 0 ? std::sqrt(diff / energy) : std::sqrt(diff);
  const long lengthGap = std::labs(long(ref.size()) - long(other.size())) / 2;
  std::printf("%s: %zu frames compared, relative RMS difference %.3g (limit %g)\n", otherPath, common / 2, relative,
              kLimit);
  if (energy == 0 || common == 0) {
    std::fprintf(stderr, "compare: nothing to compare (silent or empty output)\n");
    return 1;
  }
  if (lengthGap > kLengthSlack) {
    std::fprintf(stderr, "compare: lengths differ by %ld frames\n", lengthGap);
    return 1;
  }
  return relative <= kLimit ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "impulse" && (argc == 4 || argc == 5))
    return Impulse(argv[2], std::atoi(argv[3]), argc == 5 ? std::atof(argv[4]) : 0.0);
  if (mode == "check" && argc == 4) return Check(argv[2], argv[3]);
  if (mode == "frames" && argc == 3) {
    SF_INFO info{};
    SNDFILE* f = sf_open(argv[2], SFM_READ, &info);
    if (!f) return 1;
    sf_close(f);
    std::printf("%lld\n", static_cast<long long>(info.frames));
    return 0;
  }
  std::fprintf(
      stderr,
      "usage: olvenna_render_compare impulse OUT.wav RATE [SECONDS] | check REF.wav OTHER.f32 | frames REF.wav\n");
  return 2;
}
