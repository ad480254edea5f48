#pragma once
// Parameters by name, as `olvenna params` lists them.

#include <string>

namespace olvenna::cli {

// The index of the parameter `name` stands for: the name ignoring case, or
// the start of exactly one name ("high d" for "High Decay"); a full name
// wins over longer names it starts. False with `error` set to a sentence
// naming the candidates when there is none or more than one.
bool FindParam(const std::string& name, int& index, std::string& error);

}  // namespace olvenna::cli
