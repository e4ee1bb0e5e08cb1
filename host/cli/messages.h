// The sentence the utility prints for a library result code: what happened,
// from the library's result table, and what to do about it.
#pragma once

#include <cstdint>
#include <string>

namespace prncfg::cli {

// The sentence for `code`, ending in the code in parentheses, for example
// "The printer did not answer; check the cable ... (-64)."
std::string ResultMessage(int32_t code);

// Added to a failed write's message when the printer had acknowledged user
// setting mode before the failure.
extern const char* const kStillInUserModeHint;

}  // namespace prncfg::cli
