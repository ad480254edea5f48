#pragma once
// "Did you mean" hints: the known name nearest to a mistyped one.

#include <string>
#include <vector>

namespace olvenna::cli {

// Lower-case copy (ASCII), for comparisons that ignore case.
std::string Lower(const std::string& text);

// The candidate closest to `word` (ignoring case) when it is close enough to
// be a slip of the keyboard: a few letters inserted, left out, changed or
// swapped, or `word` cut short; "" when none is.
std::string ClosestName(const std::string& word, const std::vector<std::string>& candidates);
// Every candidate as close as the closest one, in the candidates' order;
// none when no candidate is close enough.
std::vector<std::string> ClosestNames(const std::string& word, const std::vector<std::string>& candidates);
// " (did you mean 'a'?)", " (did you mean 'a' or 'b'?)"; "" for none.
std::string DidYouMean(const std::vector<std::string>& names);

}  // namespace olvenna::cli
