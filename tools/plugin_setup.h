#pragma once
// Setting up the plug-in object from the command line's options.

#include <string>

#include "plugin/olvenna.h"
#include "tools/param_options.h"

namespace olvenna::cli {

// Restores a state file (none when `stateFile` is empty), recalls the
// preset, sets the values: the order of a host opening a project. False
// with `error` set when the file or an option is bad.
bool ConfigurePlugin(Olvenna& plug, const std::string& stateFile, const ParamOptions& params, std::string& error);

}  // namespace olvenna::cli
