// The command line made from the command registry: CLI11's parser with the
// help of every command, and the command and values it understood.
#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <string>

#include "cli/commands/command.h"

namespace prncfg::app {

class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Throws CLI::ParseError, also for --help and --version (exit code 0).
  void Parse(int argc, char** argv) { app_.parse(argc, argv); }
  // Prints the help or version text that a ParseError asks for; its status.
  int Exit(const CLI::ParseError& error) { return app_.exit(error); }

  // The command given ("settings get"), as far as it was understood; empty
  // when none was.
  std::string CommandName() const;
  const cli::Arguments& GlobalValues() const { return globals_; }
  // The values of the command `name`.
  const cli::Arguments& ValuesOf(const std::string& name) { return commands_[name]; }

  // CLI11's message for a mistake, made a sentence; a word where a command
  // belongs is named as such.
  std::string UsageMessage(const CLI::ParseError& error);

 private:
  CLI::App app_;
  cli::Arguments globals_;
  std::map<std::string, cli::Arguments> commands_;
};

}  // namespace prncfg::app
