// Builds CLI11's parser, the help texts and the usage messages from the
// command registry, so that no command is named anywhere else.
#include "app/command_line.h"

#include <prncfg.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/command_table.h"
#include "cli/output/listing.h"
#include "cli/output/suggestion.h"
#include "sim/decimal_option.h"
#include "usage/usage_fault.h"

namespace prncfg::app {

using cli::Argument;
using cli::Arguments;
using cli::Command;
using cli::Example;
using cli::Listed;
using cli::Nearest;
using cli::ValueKind;

namespace {

constexpr const char* kExitStatuses =
    "Exit status: 0 done, 1 printer or port failure, 2 usage error or bad file,\n"
    "3 diff (or apply --exit-code) found differences, 130 interrupted.";

void Bind(CLI::App& app, const Argument& argument, Arguments& into) {
  if (argument.kind == ValueKind::kFlag) {
    app.add_flag(argument.name, into.FlagSlot(argument.name), argument.help);
    return;
  }
  CLI::Option* option = nullptr;
  if (argument.many) {
    option = app.add_option(argument.name, into.ListSlot(argument.name), argument.help);
  } else {
    std::string& slot = into.TextSlot(argument.name);
    slot = argument.defaultValue;
    option = app.add_option(argument.name, slot, argument.help);
  }
  option->type_name(argument.valueName);
  option->each([&into, name = argument.name](const std::string&) { into.MarkGiven(name); });
  if (!argument.defaultValue.empty()) option->capture_default_str();
  if (argument.kind == ValueKind::kNumber) {
    option->transform(host::DecimalOption(argument.minimum, argument.maximum));
  }
  if (argument.required) option->required();
}

std::string ExampleLines(const std::vector<Example>& examples) {
  std::string text;
  for (const Example& example : examples) {
    char line[256];
    std::snprintf(line, sizeof line, "  %-52s %s\n", example.commandLine.c_str(),
                  example.what.c_str());
    text += line;
  }
  return text;
}

// The global options are the main program's; a command's help lists them
// too, since they may follow the command.
std::string GlobalOptionLines() {
  std::string text;
  for (const Argument& argument : GlobalArguments()) {
    std::string left = argument.name;
    if (!argument.valueName.empty()) left += " " + argument.valueName;
    if (!argument.defaultValue.empty()) left += "=" + argument.defaultValue;
    char line[512];
    std::snprintf(line, sizeof line, "  %-26s %s\n", left.c_str(), argument.help.c_str());
    text += line;
  }
  return text;
}

// The top-level words in the order of the commands: "read", ..., "settings".
std::vector<std::string> TopWords() {
  std::vector<std::string> words;
  for (const Command* command : AllCommands()) {
    const std::string word = command->name.substr(0, command->name.find(' '));
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  return words;
}

}  // namespace

CommandLine::CommandLine()
    : app_("Reads and changes a thermal receipt printer's memory switches and settings.",
           "prncfg") {
  // The tool's own version, then that of the public header it was built with.
  app_.set_version_flag("--version", std::string("prncfg ") + PRNCFG_TOOL_VERSION +
                                         " (libprncfg header " + PRNCFG_VERSION_STRING + ")");
  app_.require_subcommand(1);
  // The options of the main program may also be given after a command
  // (`prncfg read --json`).
  app_.fallthrough();
  for (const Argument& argument : GlobalArguments()) Bind(app_, argument, globals_);

  std::vector<Example> overview;
  std::map<std::string, CLI::App*> groups;
  for (const Command* command : AllCommands()) {
    CLI::App* parent = &app_;
    std::string word = command->name;
    if (const auto space = command->name.find(' '); space != std::string::npos) {
      const std::string group = command->name.substr(0, space);
      word = command->name.substr(space + 1);
      // A group may be a command of its own, listed before its words
      // (prncfg models, models show): they follow that command.
      parent = groups[group];
      if (parent == nullptr) {
        std::string summary;
        for (const CommandGroup& g : CommandGroups()) {
          if (g.name == group) summary = g.summary;
        }
        parent = app_.add_subcommand(group, summary);
        parent->require_subcommand(1);
        groups[group] = parent;
      }
    }
    CLI::App* sub = parent->add_subcommand(word, command->summary);
    if (parent == &app_) groups.emplace(word, sub);
    for (const Argument& argument : command->arguments) {
      Bind(*sub, argument, commands_[command->name]);
    }
    sub->footer("Examples:\n" + ExampleLines(command->examples) +
                "\nGlobal options, before or after the command:\n" + GlobalOptionLines() + "\n" +
                kExitStatuses);
    if (!command->examples.empty()) overview.push_back(command->examples.front());
  }
  app_.footer("Examples:\n" + ExampleLines(overview) + "\n" + kExitStatuses);
}

std::string CommandLine::CommandName() const {
  std::string name;
  const CLI::App* level = &app_;
  while (!level->get_subcommands().empty()) {
    level = level->get_subcommands().front();
    name += (name.empty() ? "" : " ") + level->get_name();
  }
  return name;
}

namespace {

// The argument called `name` ("--port", "-q", "file") among the global ones
// and those of `command`; null when there is none.
const Argument* FindArgument(const std::string& command, const std::string& name) {
  auto matches = [&](const Argument& argument) {
    std::string names = argument.name + ",";
    for (size_t start = 0, comma; (comma = names.find(',', start)) != std::string::npos;
         start = comma + 1) {
      if (names.compare(start, comma - start, name) == 0) return true;
    }
    return false;
  };
  for (const Argument& argument : GlobalArguments()) {
    if (matches(argument)) return &argument;
  }
  if (const Command* found = FindCommand(command)) {
    for (const Argument& argument : found->arguments) {
      if (matches(argument)) return &argument;
    }
  }
  return nullptr;
}

// What an argument wants, for a sentence: "MS, a number from 1 to 600000".
std::string Wants(const Argument& argument) {
  std::string text = argument.valueName;
  if (argument.kind == ValueKind::kNumber) {
    text += ", a number from " + std::to_string(argument.minimum) + " to " +
            std::to_string(argument.maximum);
  } else if (argument.help.rfind(argument.valueName, 0) == 0) {
    // "SWITCH.BIT=0|1; every other bit ..." names the value itself: once.
    text = argument.help;
  } else if (!argument.help.empty()) {
    std::string help = argument.help;
    // "Save the ..." reads on in a sentence as "save the ..."; "NAME=on" stays.
    if (help.size() > 1 && std::islower(static_cast<unsigned char>(help[1]))) {
      help[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(help[0])));
    }
    text += " (" + help + ")";
  }
  return text;
}

}  // namespace

std::string CommandLine::UsageMessage(const CLI::ParseError& error) {
  using Kind = host::UsageFault::Kind;
  const std::string command = CommandName();
  const std::string where = command.empty() ? "prncfg --help" : "prncfg " + command + " --help";
  const std::string commandList = "the commands are " + Listed(TopWords()) + ". See prncfg --help.";
  // "'reed' is not a command; did you mean read? The commands are ...".
  const auto notACommand = [&](const std::string& word) {
    const std::string nearest = Nearest(word, TopWords());
    return "'" + word + "' is not a command; " +
           (nearest.empty() ? commandList
                            : "did you mean " + nearest + "? The c" + commandList.substr(5));
  };
  const host::UsageFault fault = host::ReadUsageFault(app_, error);
  // Words left over: an option nobody knows, or a word where a command
  // belongs or after a command's last argument.
  if (fault.kind == Kind::kUnknownOption) {
    return "Unknown option " + fault.word + "; see " + where + ".";
  }
  if (fault.kind == Kind::kExtraArgument) {
    if (command.empty()) return notACommand(fault.word);
    return "'" + fault.word + "' is one argument too many for " + command + "; see " + where + ".";
  }
  if (command.empty() && !fault.word.empty()) return notACommand(fault.word);
  if (fault.kind == Kind::kSubcommandRequired) {
    if (command.empty()) return "No command given; " + commandList;
    std::vector<std::string> words;
    for (const Command* c : AllCommands()) {
      if (c->name.rfind(command + " ", 0) == 0) words.push_back(c->name.substr(command.size() + 1));
    }
    if (!fault.word.empty()) {
      // A word that is not one of the group's: "settings sett".
      const std::string nearest = Nearest(fault.word, words);
      return "'" + fault.word + "' is not a command of " + command + "; " +
             (nearest.empty() ? "" : "did you mean " + nearest + "? ") + "It takes " +
             Listed(words, " or ") + ". See prncfg " + command + " --help.";
    }
    return "'" + command + "' needs a command of its own: " + Listed(words, " or ") +
           ". See prncfg " + command + " --help.";
  }
  if (fault.kind == Kind::kRequired) {
    // A positional argument is missing.
    if (const Argument* argument = FindArgument(command, fault.option)) {
      return command + " needs " + Wants(*argument) + "; see " + where + ".";
    }
  }
  if (const Argument* argument =
          fault.option.empty() ? nullptr : FindArgument(command, fault.option)) {
    switch (fault.kind) {
      case Kind::kRepeated:
        return fault.option + " is given more than once; give it once.";
      case Kind::kMissingValue:
        return fault.option + " needs a value: " + Wants(*argument) + ".";
      case Kind::kBadValue:
        return fault.option + " wants " + Wants(*argument) +
               (fault.value.empty() ? "" : ", not '" + fault.value + "'") + "; see " + where + ".";
      default:
        return fault.option + " is not given as it should be: it wants " + Wants(*argument) +
               "; see " + where + ".";
    }
  }
  return "The command line is not understood; see " + where + ".";
}

}  // namespace prncfg::app
