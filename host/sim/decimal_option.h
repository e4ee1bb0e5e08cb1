// The numeric options of prncfg and prncfg-sim through CLI11, read by the one
// parser of decimal.h; the value it checks is the value used: the validator
// hands the option its canonical decimal text, which any later conversion
// reads the same.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "sim/decimal.h"

namespace prncfg::host {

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
