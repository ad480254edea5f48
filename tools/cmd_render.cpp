// olvenna render: runs a file through the plug-in object exactly as a host
// that opens a project would, and writes the time-aligned result with its
// reverb tail. olvenna state writes the state chunk the plug-in stores.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "plugin/olvenna.h"
#include "tools/arg_parse.h"
#include "tools/audio_file.h"
#include "tools/commands.h"
#include "tools/param_options.h"
#include "tools/render.h"

namespace olvenna::cli {
namespace {


// Restores a state file, recalls a preset, sets values: the order of a host
// opening a project.
bool Configure(Olvenna& plug, const std::string& stateFile, const ParamOptions& params, std::string& error) {
  int preset = -1;
  std::vector<std::pair<int, double>> sets;
  if (!params.Parse(preset, sets, error)) return false;
  if (!stateFile.empty()) {
    std::vector<unsigned char> bytes;
    if (!ReadBytes(stateFile, bytes, plug.StateSize(), error)) return false;
    if (bytes.size() != plug.StateSize()) {
      error = "'" + stateFile + "' is not an Olvenna state: it has " +
              (bytes.size() > plug.StateSize() ? "more than " + std::to_string(plug.StateSize())
                                               : std::to_string(bytes.size())) +
              " bytes, a state has " + std::to_string(plug.StateSize()) + " ('olvenna state' writes one)";
      return false;
    }
    plug.UnserializeState(bytes.data(), bytes.size());
  }
  if (preset >= 0) plug.RestorePreset(preset);
  for (auto [index, value] : sets) plug.SetParameterValue(index, value);
  return true;
}

class Progress {
 public:
  explicit Progress(long total) : mTotal(total), mShow(isatty(2)), mStart(Clock::now()) {}
  void Update(long done) {
    if (!mShow) return;
    const auto now = Clock::now();
    if (now - mStart < std::chrono::seconds(1) || now - mLast < std::chrono::milliseconds(100)) return;
    mLast = now;
    const int width = 40, filled = int(double(width) * double(done) / double(std::max(mTotal, 1L)));
    std::fprintf(stderr, "\rrendering [%-*s] %3d%%", width, std::string(size_t(std::min(filled, width)), '#').c_str(),
                 int(100.0 * double(done) / double(std::max(mTotal, 1L))));
    mDrawn = true;
  }
  ~Progress() {
    if (mDrawn) std::fprintf(stderr, "\r%*s\r", 60, "");
  }

 private:
  using Clock = std::chrono::steady_clock;
  long mTotal;
  bool mShow;
  bool mDrawn = false;
  Clock::time_point mStart, mLast{};
};

}  // namespace

Audio Render(Olvenna& plug, const Audio& in, int block, double tailSeconds) {
  const int B = plug.InternalBlockSize();
  const long delayMs = long(plug.GetParam(kTimeDelay)->Value()) + std::labs(long(plug.GetParam(kStereoHaas)->Value()));
  // The whole tail: the response and the longest delay, whatever the block.
  const long fullTail = plug.ActiveIrLength() + (delayMs * in.rate + 999) / 1000;
  const long tail = tailSeconds >= 0 ? long(tailSeconds * in.rate) : fullTail;

  Audio out;
  out.rate = in.rate;
  out.channels = in.channels;
  const size_t nb = static_cast<size_t>(block);
  std::vector<double> il(nb), ir(nb), ol(nb), orr(nb);
  double* ins[2] = {il.data(), ir.data()};
  double* outs[2] = {ol.data(), orr.data()};
  const long total = in.frames + tail + B;  // B more to make up for the delay
  Progress progress(total);
  for (long pos = 0; pos < total; pos += block) {
    const int n = int(std::min<long>(block, total - pos));
    for (int i = 0; i < n; ++i) {
      const long f = pos + i;
      il[size_t(i)] = f < in.frames ? in.At(f, 0) : 0.0;
      ir[size_t(i)] = f < in.frames && in.channels > 1 ? in.At(f, 1) : 0.0;
    }
    plug.ProcessBlock(ins, outs, n);
    for (int i = 0; i < n; ++i) {
      const long f = pos + i - B;
      if (f < 0) continue;
      out.samples.push_back(float(ol[size_t(i)]));
      if (in.channels > 1) out.samples.push_back(float(orr[size_t(i)]));
    }
    progress.Update(pos);
  }
  out.frames = long(out.samples.size()) / out.channels;
  return out;
}

int RunRender(const Args& args) {
  ParamOptions params;
  std::vector<std::string> files;
  std::string stateFile, error;
  long block = 512;
  double tailSeconds = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    bool taken = false;
    if (!params.Take(args, i, taken, error)) return Fail(error);
    if (taken) continue;
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      files.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) return Fail(a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--state") {
      stateFile = v;
    } else if (a == "--block") {
      if (!ParseInt(v, block) || block < 1 || block > 65536) return Fail("--block must be 1 to 65536 samples");
    } else if (a == "--tail") {
      if (!ParseDouble(v, tailSeconds) || tailSeconds < 0 || tailSeconds > 600)
        return Fail("--tail must be 0 to 600 seconds");
    } else {
      return Fail("unknown option '" + a + "'");
    }
  }
  if (files.size() != 2)
    return Fail("usage: olvenna render IN.wav OUT.wav [--preset NAME|INDEX] [--set INDEX=VALUE]... "
                "[--state FILE] [--block N] [--tail SECONDS]");

  Audio in;
  if (!ReadAudio(files[0], in, error)) return Fail(error);
  if (in.channels > 2)
    return Fail("'" + files[0] + "' has " + std::to_string(in.channels) + " channels; use a mono or stereo file");
  if (!IPlugBase::IsSupportedSetup(in.rate, int(block)))
    return Fail("'" + files[0] + "' is at " + std::to_string(in.rate) + " Hz; rates of 8000 to 768000 Hz work");

  Olvenna plug;
  if (!Configure(plug, stateFile, params, error)) return Fail(error);
  plug.PrepareToProcess(in.rate, int(block));
  plug.CompletePendingIr();
  const Audio out = Render(plug, in, int(block), tailSeconds);
  if (!WriteFloatWav(files[1], out, error)) return Fail(error);
  Report("wrote %s: %d channel(s), %ld frames at %d Hz (%.2f s, impulse response %.2f s)\n", files[1].c_str(),
              out.channels, out.frames, out.rate, double(out.frames) / out.rate,
              double(plug.ActiveIrLength()) / out.rate);
  return 0;
}

int RunState(const Args& args) {
  ParamOptions params;
  std::string out, error;
  for (size_t i = 0; i < args.size(); ++i) {
    bool taken = false;
    if (!params.Take(args, i, taken, error)) return Fail(error);
    if (taken) continue;
    if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
      continue;
    }
    return Fail("unexpected argument '" + args[i] + "'");
  }
  if (out.empty()) return Fail("usage: olvenna state [--preset NAME|INDEX] [--set INDEX=VALUE]... --out FILE");
  Olvenna plug;
  if (!Configure(plug, "", params, error)) return Fail(error);
  std::vector<uint8_t> state;
  plug.SerializeState(state);
  if (!WriteBytes(out, state.data(), state.size(), error)) return Fail(error);
  Report("wrote %s: %zu bytes\n", out.c_str(), state.size());
  return 0;
}

}  // namespace olvenna::cli
