// prncfg: reads and changes a thermal receipt printer's memory switches and
// printer settings through libprncfg.
#include <prncfg.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "app/command_line.h"
#include "app/command_table.h"
#include "cli/output/console.h"
#include "cli/output/failure.h"
#include "cli/output/output.h"

int main(int argc, char** argv) {
  using namespace prncfg::app;
  using namespace prncfg::cli;
  ProtectStandardStreams();
  CommandLine commandLine;
  try {
    commandLine.Parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Parsing stops at the first mistake, perhaps before --json was seen.
    const bool json = commandLine.GlobalValues().Flag("--json") ||
                      std::any_of(argv + 1, argv + argc,
                                  [](const char* arg) { return std::strcmp(arg, "--json") == 0; });
    if (json && dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
      Output output(true, false);
      output.Document(
          {{"version", PRNCFG_TOOL_VERSION}, {"libprncfgHeader", PRNCFG_VERSION_STRING}});
      return kExitOk;
    }
    if (error.get_exit_code() == 0) return commandLine.Exit(error);  // --help, --version
    Output output(json, commandLine.GlobalValues().Flag("-q,--quiet"));
    // Only a whole command is named ("settings" alone is none).
    const std::string name = commandLine.CommandName();
    output.SetCommand(FindCommand(name) != nullptr ? name : "");
    output.Error(UsageError(commandLine.UsageMessage(error)));
    return kExitUsage;
  }

  const GlobalOptions global = GlobalOptionsOf(commandLine.GlobalValues());
  const std::string name = commandLine.CommandName();
  Output output(global.json, global.quiet);
  output.SetCommand(name);
  try {
    const Command* command = FindCommand(name);
    if (command == nullptr) throw UsageError("'" + name + "' is not a command; see prncfg --help.");
    // Before anything of the command, any thread of it included: the
    // watcher's signal mask is inherited. --help, --version and a usage
    // mistake end before it.
    if (command->watchesInterrupts) WatchInterrupts();
    return command->run({global, commandLine.ValuesOf(name), output});
  } catch (const Failure& failure) {
    output.Error(failure);
    return failure.ExitCode();
  } catch (const std::exception& error) {
    output.Error(Failure(FailureKind::kPort, std::string("Unexpected failure: ") + error.what()));
    return kExitPrinter;
  }
}
