// The registry of the utility's commands and global options, from which the
// parser, the help texts and the dispatch are made, and later generators
// (shell completion, the manual's command list) can read.
#pragma once

#include <string>
#include <vector>

#include "cli/commands/command.h"

namespace prncfg::app {

// Every command once, in the order of prncfg --help.
const std::vector<const cli::Command*>& AllCommands();

// A word that groups commands ("settings" for "settings get" and "settings
// set") and its summary.
struct CommandGroup {
  std::string name;
  std::string summary;
};
const std::vector<CommandGroup>& CommandGroups();

// The options of the program itself, accepted before or after the command.
const std::vector<cli::Argument>& GlobalArguments();

// The global options as the commands use them.
cli::GlobalOptions GlobalOptionsOf(const cli::Arguments& arguments);

// The command named `name` ("settings get"), or null.
const cli::Command* FindCommand(const std::string& name);

}  // namespace prncfg::app
