// What a mistake on a command line is, read once from CLI11's exception and
// the parser's state, for both programs (prncfg and prncfg-sim): each says it
// in its own words from these facts, and neither reads CLI11's texts itself.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace prncfg::host {

struct UsageFault {
  enum class Kind {
    kUnknownOption,       // word: an option nobody declared
    kExtraArgument,       // word: a word after the last argument (may be empty)
    kSubcommandRequired,  // a command that needs a command of its own got none
    kRequired,            // option: a required argument (a positional's name)
    kExcludes,            // option and other: two options that exclude each other
    kMissingValue,        // option: given without its value
    kRepeated,            // option: given more than once
    kBadValue,            // option, and value when CLI11 named it
    kOther,               // option when CLI11 named one
  };
  Kind kind = Kind::kOther;
  std::string option;
  std::string value;
  std::string other;
  // The first word the parser left over, if any (an unknown option, or a
  // word where a command belongs).
  std::string word;
};

// Reads the fault `error` reports about the parse of `app` (the top-level
// application, whose left-over words are looked at).
UsageFault ReadUsageFault(const CLI::App& app, const CLI::ParseError& error);

// An option's value as its help names it ("N (1 to 255)"), without what
// CLI11 appends for its own checks (":INT in [1 - 255]").
std::string ValueName(const CLI::Option& option);

}  // namespace prncfg::host
