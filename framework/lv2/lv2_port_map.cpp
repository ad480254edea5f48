/*
 * Gives each visible parameter a control port, in parameter order, and records the mapping in both
 * directions. A parameter without a port is marked -1.
 */
#include "framework/lv2/lv2_port_map.h"

#include <set>
#include <stdexcept>

#include "framework/lv2/lv2_uris.h"

namespace olvenna {

Lv2PortMap::Lv2PortMap(const IPlugBase& plug, int channels)
    : mChannels(channels), mPortOfParam(std::size_t(plug.NParams()), -1) {
  // Seeded with the fixed ports' symbols, so a parameter cannot take one of them.
  std::set<std::string> symbols{kEnabledSymbol, kLatencySymbol, kFreewheelSymbol};
  for (int i = 0; i < plug.NParams(); ++i) {
    const IParam& p = *plug.GetParam(i);
    if (p.IsHidden()) continue;
    Control c{i, Lv2Symbol(p.GetName())};
    if (c.mSymbol.empty() || !symbols.insert(c.mSymbol).second)
      throw std::invalid_argument("parameter \"" + p.GetName() + "\" has no port symbol of its own: rename it");
    // The size before the push is this control's index: with parameter 1 hidden, parameter 2
    // becomes control 1.
    mPortOfParam[std::size_t(i)] = int(ControlPort(mControls.size()));
    mControls.push_back(std::move(c));
  }
}

int Lv2PortMap::ControlOfPort(std::uint32_t port) const {
  if (port < ControlPort(0) || port >= PortCount()) return -1;
  return int(port - ControlPort(0));
}

int Lv2PortMap::PortOfParam(int param) const {
  if (param < 0 || param >= int(mPortOfParam.size())) return -1;
  return mPortOfParam[std::size_t(param)];
}

}  // namespace olvenna
