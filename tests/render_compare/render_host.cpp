// olvenna_render_host: a host of our own that plays an impulse through the
// bundle as a host does when it opens a project, for comparing one
// platform's build with another's. Each job of five arguments
//   STATE RATE BLOCK FRAMES OUT
// loads nothing new (the module is loaded once): it creates an instance
// through the factory, restores the stored STATE, sets up RATE with blocks
// of BLOCK (64-bit samples, real time), plays an impulse (1 on the left and
// 0.5 on the right at the first sample, then silence) and writes FRAMES
// stereo frames of output, aligned by the latency the plug-in reports, as
// interleaved 32-bit floats to OUT. Exit code 0 when every job ran.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vst3_host/hosted_plugin.h"

namespace {

using namespace olvenna::test;

bool RunJob(const std::string& statePath, double rate, int block, long frames, const std::string& outPath) {
  std::ifstream stateFile(statePath, std::ios::binary);
  const std::vector<std::uint8_t> state((std::istreambuf_iterator<char>(stateFile)),
                                        std::istreambuf_iterator<char>());
  if (state.empty()) {
    std::fprintf(stderr, "render_host: cannot read the state '%s'\n", statePath.c_str());
    return false;
  }
  HostedPlugin plugin;
  if (!plugin.Component()) return false;
  if (plugin.SetState(state) != Steinberg::kResultOk || plugin.Prepare(rate, block) != Steinberg::kResultOk) {
    std::fprintf(stderr, "render_host: the plug-in refused the state or the set-up %g Hz / %d\n", rate, block);
    return false;
  }
  const long latency = long(plugin.Processor()->getLatencySamples());
  std::vector<std::vector<double>> in(2, std::vector<double>(size_t(block))), out = in;
  std::vector<float> result;
  result.reserve(size_t(frames) * 2);
  bool first = true;
  for (long done = -latency; done < frames;) {
    for (auto& channel : in) std::fill(channel.begin(), channel.end(), 0.0);
    if (first) in[0][0] = 1.0, in[1][0] = 0.5;
    first = false;
    if (plugin.Process(in, out, block) != Steinberg::kResultOk) return false;
    for (int i = 0; i < block && done < frames; ++i, ++done) {
      if (done < 0) continue;
      result.push_back(float(out[0][size_t(i)]));
      result.push_back(float(out[1][size_t(i)]));
    }
  }
  std::FILE* f = std::fopen(outPath.c_str(), "wb");
  if (!f || std::fwrite(result.data(), sizeof(float), result.size(), f) != result.size()) {
    std::fprintf(stderr, "render_host: cannot write '%s'\n", outPath.c_str());
    if (f) std::fclose(f);
    return false;
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 1) % 5 != 0) {
    std::fprintf(stderr, "usage: olvenna_render_host STATE RATE BLOCK FRAMES OUT [STATE RATE BLOCK FRAMES OUT]...\n");
    return 2;
  }
  bool ok = Module().Factory() != nullptr;
  for (int i = 1; ok && i + 4 < argc; i += 5)
    ok = RunJob(argv[i], std::atof(argv[i + 1]), std::atoi(argv[i + 2]), std::atol(argv[i + 3]), argv[i + 4]);
  return ok ? 0 : 1;
}
