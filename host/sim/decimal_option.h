// Numbers on the command lines of prncfg and prncfg-sim: decimal digits and
// nothing else, within a range. One parser for every numeric option of both
// programs (so "0x2710", "1e3", "+5" and " 5" are refused alike, and "0800"
// is 800 like "0700" is 700), and the value it checks is the value used:
// the validator hands the option its canonical decimal text, which any later
// conversion reads the same.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace prncfg::host {

// The value of `text` when it is one or more decimal digits (leading zeros
// allowed) whose value lies in minimum..maximum; nullopt otherwise.
inline std::optional<int64_t> ParseDecimal(std::string_view text, int64_t minimum,
                                           int64_t maximum) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > maximum) return std::nullopt;  // also keeps the sum from overflowing
  }
  if (value < minimum) return std::nullopt;
  return value;
}

// The CLI11 check of a numeric option, given to CLI::Option::transform (a
// check() would discard the canonical text). It adds no text of its own to the
// help (the option's value name says what it takes), and its message starts
// "Value TEXT " as CLI11's own checks do, so that the programs' usage
// messages name the value refused.
inline CLI::Validator DecimalOption(int64_t minimum, int64_t maximum) {
  return CLI::Validator(
      [minimum, maximum](std::string& text) -> std::string {
        const auto value = ParseDecimal(text, minimum, maximum);
        if (!value) {
          return "Value " + text + " is not a decimal number from " + std::to_string(minimum) +
                 " to " + std::to_string(maximum);
        }
        text = std::to_string(*value);
        return "";
      },
      "");
}

}  // namespace prncfg::host
