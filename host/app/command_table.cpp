// The one list of the utility's commands, their groups and the global
// options. Adding a command is its file and one row of the list below.
#include "app/command_table.h"

#include "cli/commands/commands.h"
#include "ports/connection.h"
#include "sim/sim_option_table.h"
#include "ui/ui_command.h"

namespace prncfg::app {

using cli::Argument;
using cli::Command;
using cli::ValueKind;

// One row per command, in the order of prncfg --help; each names the Command
// its file defines (cli/commands/commands.h, ui/ui_command.h).
const std::vector<const Command*>& AllCommands() {
  static const std::vector<const Command*> commands = {
      &cli::kPortsCommand,      &cli::kReadCommand,        &cli::kWriteCommand,
      &cli::kSetCommand,        &cli::kSettingsGetCommand, &cli::kSettingsSetCommand,
      &cli::kBackupCommand,     &cli::kRestoreCommand,     &cli::kDiffCommand,
      &cli::kApplyCommand,      &cli::kResetCommand,       &cli::kModelsCommand,
      &cli::kModelsShowCommand, &cli::kFieldsGetCommand,   &cli::kFieldsSetCommand,
      &ui::kUiCommand,
  };
  return commands;
}

const std::vector<CommandGroup>& CommandGroups() {
  static const std::vector<CommandGroup> groups = {
      {"settings", "Printer settings by their option names"},
      {"fields", "The model's fields: bits by the names a model file gives them"},
  };
  return groups;
}

const std::vector<Argument>& GlobalArguments() {
  static const std::vector<Argument> arguments = {
      cli::ValueOption("--port", "URI",
                       "Printer connection: " + host::PortForms() +
                           "; sim: is the built-in virtual printer, and TCP uses port 9100 unless "
                           "one is given. The options of sim:, joined by &, are " +
                           host::SimQueryForms(),
                       ValueKind::kUri, "sim:"),
      cli::NumberOption("--timeout", "MS", "Milliseconds to wait for the printer before giving up",
                        "2000", 1, 600000),
      cli::Flag("--json", "Print one JSON document on stdout, also for errors"),
      cli::Flag("--trace", "Hex dump of every byte sent and received on stderr"),
      cli::Flag("-q,--quiet", "No progress bar and no confirmations; errors are still printed"),
      cli::ValueOption("--model", "MODEL",
                       "The printer's model: an id on the model search path, or a model file "
                       "(a path with / or \\, or ending in .json); see prncfg models",
                       ValueKind::kModel),
  };
  return arguments;
}

cli::GlobalOptions GlobalOptionsOf(const cli::Arguments& arguments) {
  cli::GlobalOptions options;
  options.port = arguments.Text("--port");
  options.portGiven = arguments.Given("--port");
  // The parser has checked the range, so the text is a number.
  options.timeoutMs = std::stoi(arguments.Text("--timeout"));
  options.json = arguments.Flag("--json");
  options.trace = arguments.Flag("--trace");
  options.quiet = arguments.Flag("-q,--quiet");
  options.model = arguments.Text("--model");
  return options;
}

const Command* FindCommand(const std::string& name) {
  for (const Command* command : AllCommands()) {
    if (command->name == name) return command;
  }
  return nullptr;
}

}  // namespace prncfg::app
