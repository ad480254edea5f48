// olvenna demo-signals OUTDIR: the built-in dry signal (a few plucks and
// clicks) and a decaying-noise IR for demonstrations.

#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "tools/audio_file.h"
#include "tools/commands.h"

namespace olvenna::cli {
namespace {

constexpr int kRate = 48000;

// Karplus-Strong plucks and a few clicks, about three seconds.
Audio DrySignal() {
  Audio a;
  a.rate = kRate;
  a.channels = 2;
  a.frames = 3 * kRate;
  a.samples.assign(size_t(a.frames) * 2, 0.0f);
  // A fixed seed repeats the same noise on each run, so the demo file does not change from one run
  // to the next.
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const struct {
    double time, freq, pan;
  } plucks[] = {{0.05, 220.0, 0.3}, {0.55, 330.0, 0.7}, {1.05, 247.0, 0.5}, {1.55, 392.0, 0.2}};
  for (const auto& p : plucks) {
    // The loop length in whole samples sets the pitch: 48000 / 220 is cut to 218.
    const int period = int(kRate / p.freq);
    std::vector<float> line(static_cast<size_t>(period));
    for (auto& s : line) s = u(rng) * 0.5f;
    const long start = long(p.time * kRate);
    // A pluck lasts one second at most while the next starts half a second later, so neighbours
    // overlap. That is why the samples below are added, not assigned.
    for (long i = 0; i < kRate && start + i < a.frames; ++i) {
      const size_t k = size_t(i % period);
      const float s = line[k];
      // Averaging with the next sample dulls the tone on every pass round the line, and 0.498 in
      // place of 0.5 makes it die away. The old value has to be read into s before it is
      // overwritten.
      line[k] = 0.498f * (s + line[(k + 1) % size_t(period)]);
      a.samples[size_t(start + i) * 2] += s * float(1.0 - p.pan);
      a.samples[size_t(start + i) * 2 + 1] += s * float(p.pan);
    }
  }
  for (double t : {2.1, 2.35, 2.6}) {
    const long f = long(t * kRate);
    // Assigned over whatever is left of the last pluck, so each click has exactly this level in
    // both channels.
    a.samples[size_t(f) * 2] = 0.8f;
    a.samples[size_t(f) * 2 + 1] = 0.8f;
  }
  return a;
}

// Two seconds of exponentially decaying noise, stereo decorrelated.
Audio DecayingNoiseIr() {
  Audio a;
  a.rate = kRate;
  a.channels = 2;
  a.frames = 2 * kRate;
  a.samples.resize(size_t(a.frames) * 2);
  std::mt19937 rng(2);
  std::normal_distribution<float> n(0.0f, 1.0f);
  for (long i = 0; i < a.frames; ++i) {
    // The exponent runs from 0 towards -3, a factor of 1000 in level. Halfway through it is -1.5,
    // which gives about 0.0016.
    const float env = 0.05f * std::pow(10.0f, -3.0f * float(i) / float(a.frames));  // -60 dB over 2 s
    // Each channel takes its own draw from the generator, which keeps left and right independent
    // under the same envelope.
    a.samples[size_t(i) * 2] = n(rng) * env;
    a.samples[size_t(i) * 2 + 1] = n(rng) * env;
  }
  return a;
}

// Makes `dir` and the folders above it that are missing, as mkdir -p does.
bool MakeFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  if (std::filesystem::exists(dir, ec)) {
    error = "cannot write into '" + dir + "': it is a file, not a folder";
    return false;
  }
  // create_directories returns false when it had nothing to make, so a folder that is there by now
  // still counts as success.
  if (std::filesystem::create_directories(dir, ec) || std::filesystem::is_directory(dir)) return true;
  error = "cannot make the folder '" + dir + "': " + ec.message();
  return false;
}

}  // namespace

Command AddDemoSignals(CLI::App& app) {
  auto dir = std::make_shared<std::string>();
  CLI::App* c = app.add_subcommand("demo-signals", "Write demo-dry.wav and demo-ir.wav into a folder");
  c->add_option("OUTDIR", *dir, "Folder to write into, made if missing")->required()->type_name("FOLDER");
  return {c, [dir] {
            std::string error;
            if (!MakeFolder(*dir, error)) return Fail(error);
            const std::string dry = *dir + "/demo-dry.wav", ir = *dir + "/demo-ir.wav";
            // The response is written only after the dry signal has succeeded. If the second write
            // fails, the first file stays in the folder.
            if (!WriteAudio(dry, DrySignal(), FloatWav(), error) ||
                !WriteAudio(ir, DecayingNoiseIr(), FloatWav(), error))
              return Fail(error);
            Report("wrote %s (dry signal) and %s (impulse response)\n", dry.c_str(), ir.c_str());
            return 0;
          }};
}

}  // namespace olvenna::cli
