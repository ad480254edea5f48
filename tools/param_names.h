#pragma once
// Parameters and factory presets by name, as `olvenna params` and `olvenna
// presets` list them.

#include <string>

namespace olvenna::cli {

// The index of the parameter `name` stands for: the name ignoring case, or
// the start of exactly one name ("high d" for "High Decay"); a full name
// wins over longer names it starts. False with `error` set to a sentence
// naming the candidates when there is none or more than one.
bool FindParam(const std::string& name, int& index, std::string& error);

// The factory preset `text` stands for: its index, or its name by the rules
// of FindParam ("hall" for "Hall", "cathedral-cos" for "Cathedral-cosmic").
// False with `error` set to a sentence naming the closest names when none
// or several fit, or when `text` is empty.
bool FindPreset(const std::string& text, int& index, std::string& error);

}  // namespace olvenna::cli
