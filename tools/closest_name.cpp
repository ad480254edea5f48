/*
 * Finds the known names nearest to a mistyped word and words them as a hint. ClosestNames lowers
 * both sides, scores each candidate by edit distance and keeps those tied for the best score;
 * ClosestName takes the first of them, and DidYouMean turns a list into the text to append to an
 * error.
 */
#include "tools/closest_name.h"

#include <algorithm>
#include <cctype>

namespace olvenna::cli {
namespace {

// Edit distance with swaps of neighbouring letters counted as one edit
// (optimal string alignment).
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b, so the answer
  // is in the last cell.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // "wva" for "wav" thus costs 1, where two changed letters would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string Lower(const std::string& text) {
  std::string s = text;
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> ClosestNames(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string w = Lower(word);
  std::vector<std::string> best;
  const size_t slips = std::max<size_t>(1, w.size() / 3);  // one slip in three letters, at least one
  // Starting at the limit lets the loop reject distant names and track the best with one variable.
  // The limit is 1 for words of up to 5 letters, 2 from 6 and 3 from 9.
  size_t bestDistance = slips;
  for (const std::string& c : candidates) {
    const std::string lc = Lower(c);
    // A name cut short ("--max-fft" for "--max-fft-pow") is as good as one slip.
    const bool cutShort = w.size() >= 3 && lc.compare(0, w.size(), w) == 0;
    const size_t distance = cutShort ? 1 : EditDistance(w, lc);
    if (distance > bestDistance) continue;
    // Only a strictly better name drops the earlier ones, so ties stay in the candidates' order.
    if (distance < bestDistance) best.clear();
    bestDistance = distance;
    best.push_back(c);
  }
  return best;
}

std::string ClosestName(const std::string& word, const std::vector<std::string>& candidates) {
  const std::vector<std::string> names = ClosestNames(word, candidates);
  return names.empty() ? "" : names[0];
}

std::string DidYouMean(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + ("'" + names[i] + "'");
  return text.empty() ? "" : " (did you mean " + text + "?)";
}

}  // namespace olvenna::cli
