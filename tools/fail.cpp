/*
 * Prints the tools' messages: errors and warnings go to standard error, while Report follows one
 * stream pointer shared by the whole process.
 */
#include <cstdarg>
#include <cstdio>

#include "tools/commands.h"

namespace olvenna::cli {
namespace {
FILE* gReportTo = nullptr;  // null: standard output
}  // namespace

void Report(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(gReportTo ? gReportTo : stdout, format, args);
  va_end(args);
}

// Lines reported before this call stay on standard output.
void ReportToStandardError() { gReportTo = stderr; }

int Fail(const std::string& message) {
  std::fprintf(stderr, "olvenna: %s\n", message.c_str());
  return 1;
}

void Warn(const std::string& message) { std::fprintf(stderr, "olvenna: warning: %s\n", message.c_str()); }

}  // namespace olvenna::cli
