#pragma once
// The ports of one LV2 plug-in of the bundle, in index order: the audio
// inputs, the audio outputs, the "enabled" control (the host's bypass:
// 0 bypasses), the latency output, the "freewheel" control (1 while the
// host renders faster than real time, as lv2file and Ardour's export do),
// then one control input per parameter the host may automate, in the
// parameter table's order. Parameters hidden
// from automation have no port; the stored state keeps them.
//
// One map serves the running plug-in and the Turtle written at build time,
// so the ports a host reads can never differ from the ones the binary has.
//
// Threads (tags: framework/thread_contract.h): built [main-thread,
// allocates]; every other call is [any-thread].

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/iplug_base.h"

namespace olvenna {

class Lv2PortMap {
 public:
  struct Control {
    int mParam = 0;       // the parameter's index
    std::string mSymbol;  // from its name (Lv2Symbol)
  };

  // Throws std::invalid_argument when two ports would share a symbol.
  Lv2PortMap(const IPlugBase& plug, int channels);

  int Channels() const { return mChannels; }
  std::uint32_t AudioIn(int ch) const { return std::uint32_t(ch); }
  std::uint32_t AudioOut(int ch) const { return std::uint32_t(mChannels + ch); }
  std::uint32_t EnabledPort() const { return std::uint32_t(2 * mChannels); }
  std::uint32_t LatencyPort() const { return EnabledPort() + 1; }
  std::uint32_t FreewheelPort() const { return LatencyPort() + 1; }
  std::uint32_t ControlPort(std::size_t k) const { return FreewheelPort() + 1 + std::uint32_t(k); }
  std::uint32_t PortCount() const { return ControlPort(mControls.size()); }
  std::span<const Control> Controls() const { return mControls; }
  // The position among Controls() of the port with this index, or -1.
  int ControlOfPort(std::uint32_t port) const;
  // The port of a parameter, or -1 when it has none.
  int PortOfParam(int param) const;

  static constexpr const char* kEnabledSymbol = "enabled";
  static constexpr const char* kLatencySymbol = "latency";
  static constexpr const char* kFreewheelSymbol = "freewheel";

 private:
  int mChannels;
  std::vector<Control> mControls;
  std::vector<int> mPortOfParam;
};

}  // namespace olvenna
