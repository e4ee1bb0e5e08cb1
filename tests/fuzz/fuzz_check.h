// How a fuzz target reports a broken promise: it says what broke and aborts,
// which libFuzzer and the replay main both treat as a failing input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace prncfg::fuzz {

[[noreturn]] inline void Broken(const std::string& what) {
  std::fprintf(stderr, "broken promise: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Require(bool holds, const std::string& what) {
  if (!holds) Broken(what);
}

// For the checks that return an empty string when the promise holds.
inline void RequireHolds(const std::string& problem, const std::string& where) {
  if (!problem.empty()) Broken(where + ": " + problem);
}

}  // namespace prncfg::fuzz
