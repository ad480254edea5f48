#pragma once
// Checks of option values for the command line's parser, with sentences
// that say what the value must be ("--block: must be a whole number from 1
// to 65536 (samples), got 'x'").

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace olvenna::cli {

CLI::Validator WholeNumber(long lo, long hi, const std::string& unit);
CLI::Validator Number(double lo, double hi, const std::string& unit);
CLI::Validator OneOf(const std::vector<std::string>& choices);

// "a, b or c"
std::string Alternatives(const std::vector<std::string>& choices);

}  // namespace olvenna::cli
