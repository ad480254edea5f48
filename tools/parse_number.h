#pragma once
// Strict number parsing for command-line values: the whole text must be a
// number, nothing else.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace olvenna::cli {

inline bool ParseDouble(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

inline bool ParseInt(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

}  // namespace olvenna::cli
