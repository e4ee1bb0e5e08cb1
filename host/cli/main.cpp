// prncfg: reads and changes a thermal receipt printer's memory switches and
// printer settings through libprncfg.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "commands.h"
#include "exit_status.h"
#include "output.h"

namespace {

using prncfg::cli::Invocation;

// The help names the ports as the system does: COM3, and no usblp:, on Windows.
#if defined(_WIN32)
#define PRNCFG_SERIAL_PORTS "serial:COMn[?baud=N]"
#define PRNCFG_SERIAL_EXAMPLE "serial:COM3"
#else
#define PRNCFG_SERIAL_PORTS "serial:DEVICE[?baud=N], usblp:DEVICE"
#define PRNCFG_SERIAL_EXAMPLE "serial:/dev/ttyUSB0"
#endif

constexpr const char* kPortHelp =
    "Printer connection: sim:[STATEFILE][?OPTIONS] (built-in virtual printer), " PRNCFG_SERIAL_PORTS
    " or tcp:HOST[:PORT] (default port 9100)";

constexpr const char* kExamples =
    "Examples:\n"
    "  prncfg read                                  switches 1 to 8 of the built-in printer\n"
    "  prncfg --port " PRNCFG_SERIAL_EXAMPLE
    " read 5 8\n"
    "  prncfg --port tcp:192.168.1.50 set 5.3=1 8.1=0\n"
    "  prncfg write 5=22222122 --backup before.json\n"
    "  prncfg settings set switch5Bit3=on\n"
    "  prncfg backup saved.json && prncfg diff saved.json\n"
    "\nExit status: 0 done, 1 printer or port failure, 2 usage error or bad file,\n"
    "3 diff found differences.";

constexpr const char* kCommandList =
    "the commands are read, write, set, settings, backup, restore and diff. See prncfg --help.";

// Declares the command line. The options of the main program may also be
// given after a command (`prncfg read --json`).
void Declare(CLI::App& app, Invocation& in) {
  app.set_version_flag("--version", std::string("prncfg ") + PRNCFG_VERSION);
  app.require_subcommand(1);
  app.fallthrough();
  app.footer(kExamples);
  app.add_option("--port", in.global.port, kPortHelp)->type_name("URI")->capture_default_str();
  app.add_option("--timeout", in.global.timeout_ms,
                 "Milliseconds to wait for the printer before giving up")
      ->type_name("MS")
      ->capture_default_str()
      ->check(CLI::Range(1, 600000));
  app.add_flag("--json", in.global.json, "Print one JSON document on stdout, also for errors");
  app.add_flag("--trace", in.global.trace, "Hex dump of every byte sent and received on stderr");
  app.add_flag("-q,--quiet", in.global.quiet,
               "No progress bar and no confirmations; errors are still printed");

  auto* read = app.add_subcommand("read", "Show memory switches (default 1 to 8)");
  read->add_option("switches", in.args, "Switch numbers, 1 to 255")->type_name("SWITCH");

  auto* write = app.add_subcommand(
      "write", "Write whole switches in one set command, for example 5=00000100");
  write
      ->add_option("assignments", in.args,
                   "SWITCH=BITS: 8 characters, bit 8 first, each 0, 1 or 2 (2 leaves the bit)")
      ->type_name("SWITCH=BITS")
      ->required();
  write->add_option("--backup", in.backup, "Save the switches' bits to FILE before writing")
      ->type_name("FILE");

  auto* set = app.add_subcommand("set", "Set single bits, for example 5.3=1 8.1=0");
  set->add_option("assignments", in.args, "SWITCH.BIT=0|1; every other bit is left as it is")
      ->type_name("SWITCH.BIT=0|1")
      ->required();
  set->add_option("--backup", in.backup, "Save the switches' bits to FILE before writing")
      ->type_name("FILE");

  auto* settings = app.add_subcommand("settings", "Printer settings by their option names");
  settings->require_subcommand(1);
  auto* get = settings->add_subcommand("get", "Show printer settings (default all sixteen)");
  get->add_option("names", in.args, "Option names, for example switch5Bit3")->type_name("NAME");
  auto* put = settings->add_subcommand("set", "Change printer settings in one set command");
  put->add_option("assignments", in.args, "NAME=on or NAME=off")
      ->type_name("NAME=on|off")
      ->required();
  put->add_flag("--skip-enter", in.skip_enter,
                "Do not send the command that enters user setting mode");
  put->add_flag("--skip-exit", in.skip_exit, "Do not send the command that ends user setting mode");

  auto* backup = app.add_subcommand("backup", "Save switches to a JSON file (default 1 to 8)");
  backup->add_option("file", in.file, "The backup file to write")->type_name("FILE")->required();
  backup->add_option("switches", in.args, "Switch numbers, 1 to 255")->type_name("SWITCH");

  auto* restore = app.add_subcommand("restore", "Write the switches of a backup file");
  restore->add_option("file", in.file, "The backup file to read")->type_name("FILE")->required();
  restore
      ->add_option("--backup", in.backup, "Save the switches' current bits to FILE before writing")
      ->type_name("FILE");

  auto* diff = app.add_subcommand(
      "diff", "Compare the printer with a backup file (exit status 3 when they differ)");
  diff->add_option("file", in.file, "The backup file to compare with")
      ->type_name("FILE")
      ->required();
}

// "settings get" for `prncfg settings get ...`, "read" for `prncfg read ...`.
std::string CommandName(const CLI::App& app) {
  std::string name;
  const CLI::App* level = &app;
  while (!level->get_subcommands().empty()) {
    level = level->get_subcommands().front();
    name += (name.empty() ? "" : " ") + level->get_name();
  }
  return name;
}

// CLI11's message, made a sentence. A word where a command belongs is named
// as such rather than reported as a missing command.
std::string UsageMessage(CLI::App& app, const std::string& command, const CLI::ParseError& error) {
  const auto remaining = app.remaining();
  if (command.empty() && !remaining.empty() && remaining.front().rfind("-", 0) != 0) {
    return "'" + remaining.front() + "' is not a command; " + kCommandList;
  }
  if (std::string(error.what()).find("subcommand is required") != std::string::npos) {
    if (command.empty()) {
      return std::string("No command given; ") + kCommandList;
    }
    return "'" + command + "' needs a command of its own: get or set. See prncfg " + command +
           " --help.";
  }
  std::string message = error.what();
  if (!message.empty() && message.back() != '.') message += '.';
  return message + " See prncfg --help.";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace prncfg::cli;
  Invocation in;
  CLI::App app{"Reads and changes a thermal receipt printer's memory switches and settings.",
               "prncfg"};
  Declare(app, in);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    // Parsing stops at the first mistake, perhaps before --json was seen.
    const bool json = in.global.json || std::any_of(argv + 1, argv + argc, [](const char* arg) {
                        return std::strcmp(arg, "--json") == 0;
                      });
    Output output(json, in.global.quiet);
    const std::string command = CommandName(app);
    output.set_command(command);
    output.Error(UsageError(UsageMessage(app, command, error)));
    return kExitUsage;
  }

  in.command = CommandName(app);
  Output output(in.global.json, in.global.quiet);
  output.set_command(in.command);
  try {
    return RunCommand(in, output);
  } catch (const Failure& failure) {
    output.Error(failure);
    return failure.exit_status();
  } catch (const std::exception& error) {
    output.Error(Failure(FailureKind::kPort, std::string("Unexpected failure: ") + error.what()));
    return kExitPrinter;
  }
}
