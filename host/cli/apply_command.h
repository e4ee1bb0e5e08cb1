// `prncfg apply PROFILE [--check] [--backup FILE]`: makes the printer hold
// what a profile wants, and sends nothing when it already does.
#pragma once

#include <string>

#include "output.h"
#include "session.h"

namespace CLI {
class App;
}

namespace prncfg::cli {

struct ApplyOptions {
  std::string profile;  // PROFILE
  std::string backup;   // --backup FILE; empty when none
  bool check = false;   // --check: report what would change, send no set command
};

// Adds the apply command to the command line, filling `options`.
void DeclareApply(CLI::App& app, ApplyOptions& options);

// Loads and checks the profile and the backup target, then reads the switches
// the profile touches. When some wanted bit differs (and not --check) it saves
// the backup, writes the differing switches in one set command with every
// other bit left as it is, and reads them back. Returns kExitOk; throws a file
// Failure before the port is opened, a printer Failure when a read or write
// fails or the printer does not hold the wanted bits afterwards.
int RunApply(const GlobalOptions& global, const ApplyOptions& options, Output& output);

}  // namespace prncfg::cli
