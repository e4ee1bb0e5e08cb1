// A command of the utility as one unit: its name, summary, arguments with
// their kinds, examples, and the function that runs it and prints its result.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/output/output.h"
#include "cli/printer/session.h"

namespace prncfg::cli {

// What an argument's value is, for the parser's checks and for generators of
// completion and manual pages.
enum class ValueKind {
  kFlag,           // no value
  kNumber,         // a decimal number, within minimum..maximum
  kUri,            // a printer connection: sim:, serial:, usblp:, tcp:
  kFile,           // a path
  kSwitchNumber,   // 1 to 255
  kSwitchBits,     // SWITCH=BITS
  kSwitchBit,      // SWITCH.BIT=0|1
  kSettingName,    // an option name of PrinterSetting
  kSettingChoice,  // NAME=on|off
  kAddress,        // ADDR:PORT to serve on
  kModel,          // a model id, or a model file's path
  kFieldName,      // a field name of the model
  kFieldChoice,    // NAME=VALUE of a field
};

struct Argument {
  std::string name;       // "--backup", "-q,--quiet", or a positional's name ("file")
  std::string valueName;  // "FILE"; empty for a flag
  std::string help;
  ValueKind kind = ValueKind::kFlag;
  bool required = false;
  bool many = false;         // a positional that takes any number of values
  std::string defaultValue;  // shown in the help; empty for none
  int minimum = 0;           // kNumber only
  int maximum = 0;

  bool IsPositional() const { return !name.empty() && name[0] != '-'; }
};

// The ways an argument is declared.
inline Argument Positional(std::string name, std::string valueName, std::string help,
                           ValueKind kind, bool required, bool many) {
  return {std::move(name), std::move(valueName), std::move(help), kind, required, many, "", 0, 0};
}
inline Argument ValueOption(std::string name, std::string valueName, std::string help,
                            ValueKind kind, std::string defaultValue = "") {
  return {std::move(name),
          std::move(valueName),
          std::move(help),
          kind,
          false,
          false,
          std::move(defaultValue),
          0,
          0};
}
inline Argument NumberOption(std::string name, std::string valueName, std::string help,
                             std::string defaultValue, int minimum, int maximum) {
  return {std::move(name),
          std::move(valueName),
          std::move(help),
          ValueKind::kNumber,
          false,
          false,
          std::move(defaultValue),
          minimum,
          maximum};
}
inline Argument Flag(std::string name, std::string help) {
  return {std::move(name), "", std::move(help), ValueKind::kFlag, false, false, "", 0, 0};
}

struct Example {
  std::string commandLine;  // "prncfg read 5 8"
  std::string what;         // what it does, a few words
};

// The values the command line gave, by argument name; arguments not given
// read as empty (or their default value).
class Arguments {
 public:
  const std::string& Text(const std::string& name) const;
  const std::vector<std::string>& List(const std::string& name) const;
  bool Flag(const std::string& name) const;
  // True when the command line gave the option, rather than its default.
  bool Given(const std::string& name) const { return given_.count(name) > 0; }

  // Where the parser stores each value; stable for the object's life.
  std::string& TextSlot(const std::string& name) { return texts_[name]; }
  std::vector<std::string>& ListSlot(const std::string& name) { return lists_[name]; }
  bool& FlagSlot(const std::string& name) { return flags_[name]; }
  void MarkGiven(const std::string& name) { given_.insert(name); }

 private:
  std::map<std::string, std::string> texts_;
  std::map<std::string, std::vector<std::string>> lists_;
  std::map<std::string, bool> flags_;
  std::set<std::string> given_;
};

struct Invocation {
  const GlobalOptions& global;
  const Arguments& arguments;
  Output& output;
};

struct Command {
  std::string name;  // "read", or "settings get" for a command within a group
  std::string summary;
  std::vector<Argument> arguments;
  std::vector<Example> examples;
  // Checks the arguments and files before the printer is contacted, runs the
  // command, prints its result and returns the exit status. Throws Failure.
  int (*run)(const Invocation& invocation);
  // Whether an interrupt needs the watcher (WatchInterrupts): true for a
  // command that talks to a printer or serves. Without it an interrupt ends
  // the program at once, which is all a command that only looks needs, and
  // no thread is started for it.
  bool watchesInterrupts = true;
};

}  // namespace prncfg::cli
