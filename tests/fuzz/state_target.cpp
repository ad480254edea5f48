// Fuzz target: a stored state as a project file may hold it, any bytes and
// any length, delivered through the component's and the controller's state
// entry points by a stream that may deliver in short pieces or fail, then
// processed. Beyond the host's checks, the state read back afterwards must
// hold every parameter's value, within its range, and restore to itself.
//
// Input: one byte of flags (the top two choose the audio processed), one of
// stream behaviour, then the state bytes.

#include <bit>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "plugin/olvenna.h"

namespace olvenna::fuzz {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A low rate keeps the longest response cheap to compute; reading the state
// does not depend on it.
constexpr Baseline kStateBaseline{8000.0, 128};
constexpr int32 kBlock = 128;

std::vector<std::uint8_t> ReadState(FuzzHost& host) {
  test::MemoryStream stream;
  if (host.Component()->getState(&stream) != kResultOk) Fail("getState failed");
  return stream.Bytes();
}

void CheckStoredValues(FuzzHost& host, const std::vector<std::uint8_t>& state) {
  Olvenna& plug = host.Plug();
  if (state.size() != plug.StateSize()) Fail("stored state has the wrong size", double(state.size()));
  for (int i = 0; i < plug.NParams(); ++i) {
    std::uint64_t bits = 0;
    for (int b = 7; b >= 0; --b) bits = (bits << 8) | state[std::size_t(i) * 8 + std::size_t(b)];
    const double v = std::bit_cast<double>(bits);
    const IParam& p = *plug.GetParam(i);
    if (!(v >= p.GetMin() && v <= p.GetMax())) Fail("stored value outside its range", v);
    if (v != p.Value()) Fail("stored value is not the parameter's", v);
  }
}

void Restore(FuzzHost& host, int entry, test::MemoryStream& stream) {
  switch (entry) {
    case 0:  // a host that restores both sides, as most do
      host.Component()->setState(&stream);
      stream.seek(0, IBStream::kIBSeekSet, nullptr);
      host.Controller()->setComponentState(&stream);
      break;
    case 1: host.Controller()->setComponentState(&stream); break;
    case 2: host.Component()->setState(&stream); break;
    default:  // restored twice, the second time from where the first stopped
      host.Component()->setState(&stream);
      host.Component()->setState(&stream);
      break;
  }
}

}  // namespace
}  // namespace olvenna::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace olvenna::fuzz;
  FuzzHost& host = FuzzHost::Get(kStateBaseline);
  FuzzInput in(data, size);
  const std::uint8_t flags = in.U8();
  const std::uint8_t streamBits = in.U8();
  const auto bytes = in.Rest();

  host.StartInput(false);
  olvenna::test::MemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  if (flags & 0x04) stream.mMaxChunk = 1 + (streamBits & 0x0F);
  if (flags & 0x08) stream.mFailAfter = streamBits;
  // A host restores a project before activating, or while it plays.
  const bool whileActive = (flags & 0x10) != 0;
  const bool is64 = (flags & 0x20) == 0;
  if (whileActive) host.Component()->setActive(true);
  Restore(host, flags & 0x03, stream);
  if (!whileActive) host.Component()->setActive(true);

  // The flags' top bits choose the audio: noise, or noise with NaN and
  // infinities, or with huge samples, now and then (FillInputs).
  const std::uint32_t audio = (std::uint32_t(flags & 0x80) << 24) | (std::uint32_t(flags & 0x40) << 23);
  host.FillInputs(std::uint32_t(size) | audio, kBlock);
  host.ProcessStereo(kBlock, is64);
  // The restored response is heard once the worker has delivered it.
  host.Plug().WaitForIrWorker();
  host.ProcessStereo(kBlock, is64);
  host.ProcessStereo(kBlock, is64);

  const std::vector<std::uint8_t> saved = ReadState(host);
  CheckStoredValues(host, saved);
  olvenna::test::MemoryStream again(saved);
  if (host.Component()->setState(&again) != Steinberg::kResultOk) Fail("a saved state is refused");
  if (ReadState(host) != saved) Fail("a saved state does not restore to itself");
  return 0;
}
