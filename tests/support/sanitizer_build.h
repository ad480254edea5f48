#pragma once
// What the sanitizer builds leave out is said by the tests themselves, not
// by lists of names beside the runs: a test whose subject a sanitizer's
// slowdown changes (a run paced by the clock), or whose time goes into long
// computations on one thread, skips itself in those builds with its reason.

namespace olvenna::test {

// Whether this program is built with a sanitizer (the build's
// OLVENNA_SANITIZE), and with ThreadSanitizer among them.
bool BuiltWithSanitizer();
bool BuiltWithThreadSanitizer();

}  // namespace olvenna::test
