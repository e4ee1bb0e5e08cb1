// prncfg-sim: the virtual printer served over TCP (or, on POSIX systems, a
// pseudo-terminal), one connection at a time, until it is told to stop. The
// command line is the same everywhere; sim_serving.h is the system's part.
#include <prncfg.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "sim/decimal_option.h"
#include "sim/line_server.h"
#include "sim/persistent_printer.h"
#include "sim/sim_option_table.h"
#include "sim/sim_serving.h"
#include "usage/usage_fault.h"

namespace prncfg::host::sim_program {

// Turns the command line into SimOptions and ServeLimits, makes one PersistentPrinter and one
// LineServer around it, and hands both to Serve, whose result is the exit status. CLI11 checks the
// form of the command line first; values of the table's options are kept as text and go through
// ApplySimOption only after parsing. A command-line mistake leaves through UsageDie with status 2,
// a SimError from making or serving the printer through Die with status 1. SplitEndpoint, Announce
// and ServeClient are helpers for the system's serving code and are not called by main.
[[noreturn]] void Die(const std::string& message) {
  std::cerr << "prncfg-sim: " << message << "\n";
  std::exit(1);
}

// Usage errors exit with 2, as prncfg's do.
[[noreturn]] void UsageDie(const std::string& message) {
  // The message must be a whole sentence with its own full stop, since the pointer to the help
  // text follows it directly.
  std::cerr << "prncfg-sim: " << message << " See prncfg-sim --help.\n";
  std::exit(2);
}

// "[ADDR:]PORT" with ADDR an IPv4 address, a host name or a bracketed IPv6
// address; ADDR defaults to the loopback address.
void SplitEndpoint(const std::string& text, std::string* host, std::string* port) {
  *host = "127.0.0.1";
  *port = text;
  // The last colon splits, so the colons inside a bracketed address stay with the host:
  // "[::1]:9100" gives "[::1]" and "9100". Text without a colon is all port.
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    *host = text.substr(0, colon);
    *port = text.substr(colon + 1);
    // Brackets only mark where the address ends, so they come off: "[::1]" becomes "::1". A bare
    // "[]" becomes empty and is refused below.
    if (host->size() >= 2 && host->front() == '[' && host->back() == ']') {
      *host = host->substr(1, host->size() - 2);
    }
  }
  const auto number = ParseDecimal(*port, 0, 65535);
  // The loopback default holds only when there is no colon at all; ":9100" leaves the host empty
  // and is a usage error.
  if (!number || host->empty()) {
    UsageDie("--tcp takes [ADDR:]PORT with PORT from 0 to 65535, not '" + text + "'.");
  }
  *port = std::to_string(*number);
}

void Announce(const std::string& uri) {
  std::cout << "listening " << uri << std::endl;  // one line, flushed
}

bool ServeClient(PersistentPrinter& printer, LineServer& server, ServedLine& line,
                 const ServeLimits& limits) {
  // Drops the last client's half-received command and unsent replies, which the next client would
  // otherwise complete or receive. The switches and user setting mode are not touched by it.
  printer.ResetLine();
  const LineServer::End end = server.Serve(line, limits);
  if (end == LineServer::End::kStopped) return true;
  // Any other end is an ordinary one: nothing is printed, and false tells the caller to go on.
  if (end == LineServer::End::kFailed || end == LineServer::End::kDropped) {
    std::cerr << "prncfg-sim: " << server.Error() << ".\n";
  }
  return false;
}

}  // namespace prncfg::host::sim_program

namespace {

using prncfg::host::ApplySimOption;
using prncfg::host::DecimalOption;
using prncfg::host::kSimOptionRowCount;
using prncfg::host::kSimOptionRows;
using prncfg::host::LineServer;
using prncfg::host::PersistentPrinter;
using prncfg::host::ServeLimits;
using prncfg::host::SimError;
using prncfg::host::SimOptionRow;
using prncfg::host::SimOptions;

using prncfg::host::sim_program::Die;
using prncfg::host::sim_program::UsageDie;

// A mistake on the command line made a sentence that names the option.
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error) {
  using Kind = prncfg::host::UsageFault::Kind;
  const prncfg::host::UsageFault fault = prncfg::host::ReadUsageFault(app, error);
  switch (fault.kind) {
    case Kind::kUnknownOption:
      return "unknown option " + fault.word + ".";
    case Kind::kExtraArgument:
      return "unexpected argument " + fault.word + ".";
    case Kind::kExcludes:
      // Sorting the two names gives the same sentence whichever of them the parser blames: "--pty
      // and --tcp cannot be given together."
      return std::min(fault.option, fault.other) + " and " + std::max(fault.option, fault.other) +
             " cannot be given together.";
    case Kind::kMissingValue:
      return fault.option + " needs a value.";
    case Kind::kRepeated:
      return fault.option + " is given more than once.";
    case Kind::kBadValue: {
      // The lookup gives nullptr for an unknown name, and the message then leaves out what the
      // option wants.
      const CLI::Option* option = app.get_option_no_throw(fault.option);
      const std::string wants = option != nullptr ? prncfg::host::ValueName(*option) : "";
      return fault.option + " does not take the value" +
             (fault.value.empty() ? "" : " '" + fault.value + "'") +
             (wants.empty() ? "" : "; it wants " + wants) + ".";
    }
    default:
      return "the command line is not understood.";
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "prncfg-sim: a virtual thermal receipt printer with memory switches, served over TCP or a "
      "pseudo-terminal for testing hosts without a printer.",
      "prncfg-sim"};
  std::string tcp = "127.0.0.1:9100";
  bool pty = false;
  bool verbose = false;
  SimOptions options;
  ServeLimits limits;
  // Set before the option is added, because capture_default_str puts the variable's current value
  // into the help text.
  limits.idleTimeoutMs = 10000;
  app.add_option("--tcp", tcp,
                 "Listen on [ADDR:]PORT (ADDR defaults to 127.0.0.1; port 0 picks a free one)")
      ->type_name("[ADDR:]PORT")
      ->capture_default_str();
  app.add_flag("--pty", pty, "Serve a pseudo-terminal instead of TCP")->excludes("--tcp");
  app.add_option("--state", options.stateFile,
                 "JSON state file: loaded at start, saved atomically after every set command")
      ->type_name("FILE");
  // The printer's options come from the table the sim: port reads as well;
  // their values are checked by it after parsing, so that a message names
  // the value given and says what the option takes, in the same words.
  std::vector<std::pair<const SimOptionRow*, CLI::Option*>> given;
  // Sized once and never grown: each add_option below keeps a reference to its element, which a
  // reallocation would leave dangling.
  std::vector<std::string> values(kSimOptionRowCount);
  for (size_t i = 0; i < kSimOptionRowCount; ++i) {
    const SimOptionRow& row = kSimOptionRows[i];
    std::string names = std::string("--") + row.flag;
    // Where the query spelling differs, both are accepted: "--no-ack,--noack".
    if (std::strcmp(row.flag, row.query) != 0) names += std::string(",--") + row.query;
    std::string help = row.help;
    help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    CLI::Option* option = nullptr;
    if (row.value == nullptr) {
      option = app.add_flag(names)->description(help);
    } else {
      // Word and text rows have both bounds 0 and would read "(0 to 0)", so only numbers show a
      // range, as in "N (1 to 65535)".
      const std::string bounds =
          row.words != nullptr || row.storeText != nullptr
              ? std::string()
              : " (" + std::to_string(row.low) + " to " + std::to_string(row.high) + ")";
      option = app.add_option(names, values[i], help)->type_name(row.value + bounds);
    }
    // One entry per row in table order, so given[i] and values[i] belong to the same option.
    given.emplace_back(&row, option);
  }
  app.add_option("--idle-timeout", limits.idleTimeoutMs,
                 "Drop a TCP client that sends nothing and is sent nothing for MS milliseconds, "
                 "so that the next one is served (0: never)")
      ->transform(DecimalOption(0, 3600000))
      ->type_name("MS (0 to 3600000)")
      ->capture_default_str();
  app.add_flag("--verbose,-v", verbose, "Print each command understood on stderr");
  // The tool's own version, then that of the public header it was built with.
  app.set_version_flag("--version", std::string("prncfg-sim ") + PRNCFG_TOOL_VERSION +
                                        " (libprncfg header " + PRNCFG_VERSION_STRING + ")");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 throws for --version as well, also with exit code 0, and exit prints the text asked
    // for.
    if (error.get_exit_code() == 0) return app.exit(error);  // --help
    UsageDie(UsageMessage(app, error));
  }

  if (limits.idleTimeoutMs < 0 || limits.idleTimeoutMs > 3600000) {
    UsageDie("--idle-timeout takes a number from 0 to 3600000, not '" +
             std::to_string(limits.idleTimeoutMs) + "'.");
  }
  for (size_t i = 0; i < given.size(); ++i) {
    const auto& [row, option] = given[i];
    // An option that was not given must not reach ApplySimOption, where its empty text would be
    // refused as a bad value; its default in SimOptions stands.
    if (option->count() == 0) continue;
    // Whether there is a value comes from the row, not from the text, so an empty value is still
    // checked. "--chunk 0" ends as "--chunk takes a number from 1 to 65535, not '0'."
    const std::string why = ApplySimOption(*row, values[i], row->value != nullptr, options);
    if (!why.empty()) UsageDie(std::string("--") + row->flag + " " + why + ".");
  }

  try {
    // Made before the server that is given it, and so destroyed after it.
    PersistentPrinter printer(options);
    auto print = [](const std::string& entry) { std::cerr << "prncfg-sim: " << entry << "\n"; };
    LineServer server(printer, verbose ? LineServer::Sink(print) : LineServer::Sink(), print);
    return prncfg::host::sim_program::Serve(printer, server, tcp, pty, limits);
  } catch (const SimError& error) {
    // The printer is already destroyed here, as the try block has been left, although Die exits
    // without unwinding main.
    Die(error.what());
  }
}
