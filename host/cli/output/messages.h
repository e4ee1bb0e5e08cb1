// The sentence the utility prints for a library result code: what happened,
// from the library's result table, and what to do about it.
#pragma once

#include <cstdint>
#include <string>

namespace prncfg::cli {

// What the library was asked to do when it returned a code: a read never
// enters user setting mode, so its failures are told without it.
enum class Operation { kRead, kWrite };

// The sentence for `code`, ending in the code in parentheses, for example
// "The printer did not answer; check the cable ... (-64)."
std::string ResultMessage(int32_t code, Operation operation = Operation::kWrite);

// Added to a failed write's message when the printer had acknowledged user
// setting mode before the failure.
extern const char* const kStillInUserModeHint;

}  // namespace prncfg::cli
