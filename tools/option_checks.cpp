/*
 * Builds CLI11 validators, which accept a value by returning an empty string and refuse it by
 * returning a sentence. They test the text without rewriting it, and the numeric ones rely on the
 * strict parsers, so '12x' or an empty value is refused.
 */
#include "tools/option_checks.h"

#include <algorithm>
#include <cstdio>

#include "tools/parse_number.h"

namespace olvenna::cli {
namespace {

std::string Range(double lo, double hi, const std::string& unit) {
  char text[96];
  std::snprintf(text, sizeof text, "%g to %g", lo, hi);
  return text + (unit.empty() ? "" : " " + unit);
}

}  // namespace

std::string Alternatives(const std::vector<std::string>& choices) {
  std::string text;
  // The first item is tested before the last, so a single choice stands alone, while three give
  // 'a, b or c'.
  for (size_t i = 0; i < choices.size(); ++i)
    text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  return text;
}

// The description stays empty: the help text of each option says the range.
CLI::Validator WholeNumber(long lo, long hi, const std::string& unit) {
  // The lambda copies the limits and the unit, because the validator outlives this call's
  // arguments. Both limits are themselves allowed.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        long v = 0;
        if (ParseInt(text, v) && v >= lo && v <= hi) return "";
        return "must be a whole number from " + Range(double(lo), double(hi), unit) + ", got '" + text + "'";
      },
      "");
}

CLI::Validator Number(double lo, double hi, const std::string& unit) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double v = 0;
        if (ParseDouble(text, v) && v >= lo && v <= hi) return "";
        return "must be a number from " + Range(lo, hi, unit) + ", got '" + text + "'";
      },
      "");
}

CLI::Validator OneOf(const std::vector<std::string>& choices) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        if (std::find(choices.begin(), choices.end(), text) != choices.end()) return "";
        return "must be " + Alternatives(choices) + ", got '" + text + "'";
      },
      "");
}

}  // namespace olvenna::cli
