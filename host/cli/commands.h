// The utility's commands. Each one checks all of its arguments and files
// before it opens the port, so a mistake on the command line never reaches
// the printer.
#pragma once

#include <string>
#include <vector>

#include "apply_command.h"
#include "output.h"
#include "session.h"

namespace prncfg::cli {

// A command line as CLI11 has understood it.
struct Invocation {
  GlobalOptions global;
  std::string command;            // "read", "write", "set", "settings get", ...
  std::vector<std::string> args;  // the positional arguments (after FILE, if any)
  std::string file;               // FILE of backup, restore and diff
  std::string backup;             // --backup FILE of write, set and restore
  bool skip_enter = false;        // settings set --skip-enter
  bool skip_exit = false;         // settings set --skip-exit
  ApplyOptions apply;             // apply PROFILE [--check] [--backup FILE]
};

// Runs invocation.command and returns the exit status (kExitOk, or
// kExitDifferent from diff). Throws Failure.
int RunCommand(const Invocation& invocation, Output& output);

}  // namespace prncfg::cli
