// Numbers as prncfg and prncfg-sim take them, on their command lines and in
// sim: URIs: decimal digits and nothing else, within a range. The one parser
// of every number a user types (so "0x2710", "1e3", "+5", "-1" and " 5" are
// refused alike, and "0800" is 800 as "0700" is 700).
#pragma once

#include <cstdint>
#include <optional>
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

}  // namespace prncfg::host
