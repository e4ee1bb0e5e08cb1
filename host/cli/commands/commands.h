// Every command of the utility's cli layer, each defined in its own file of
// commands/, and the two runs the screen shares with them; the program's
// table (host/app) lists the commands, and the screen runs some of them with
// its output captured.
#pragma once

#include <prncfg.h>

#include <vector>

#include "cli/commands/command.h"
#include "cli/files/profile.h"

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
extern const Command kResetCommand;
extern const Command kModelsCommand;
extern const Command kModelsShowCommand;
extern const Command kFieldsGetCommand;
extern const Command kFieldsSetCommand;

// What `read` does once its switches are parsed: reads `records` (read
// targets, as SwitchRecords makes them) and prints them, or the ones
// answered before a failure with it. The screen's reads run it with the
// numbers of their query.
int ReadSwitches(const Invocation& in, std::vector<MemorySwitchRecord> records);

// `prncfg apply` after the profile is loaded: reads the switches it touches,
// writes the bits that differ in one set command (none with --check), reads
// them back and prints the report. The technician's screen runs it too.
int ApplyProfile(const Invocation& in, const Profile& profile);

}  // namespace prncfg::cli
