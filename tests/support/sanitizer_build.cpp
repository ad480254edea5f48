/*
 * Answers both build queries from one string fixed at compile time.
 */
#include "support/sanitizer_build.h"

#include <string_view>

namespace olvenna::test {
namespace {

constexpr std::string_view kSanitize = OLVENNA_TEST_SANITIZE;

}  // namespace

bool BuiltWithSanitizer() { return !kSanitize.empty(); }

// A substring search, so a list such as "undefined,thread" also counts.
bool BuiltWithThreadSanitizer() { return kSanitize.find("thread") != std::string_view::npos; }

}  // namespace olvenna::test
