// Every command of the utility's cli layer, each defined in its own file of
// commands/; the program's table (host/app) lists them, and the screen runs
// some of them with its output captured.
#pragma once

#include "cli/commands/command.h"

namespace prncfg::cli {

extern const Command kPortsCommand;
extern const Command kReadCommand;
extern const Command kWriteCommand;
extern const Command kSetCommand;
extern const Command kSettingsGetCommand;
extern const Command kSettingsSetCommand;
extern const Command kBackupCommand;
extern const Command kRestoreCommand;
extern const Command kDiffCommand;
extern const Command kApplyCommand;

}  // namespace prncfg::cli
