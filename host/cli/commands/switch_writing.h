// Writing records in one set command for write, set and restore, optionally
// saving the bits about to change to a backup file first and reading the
// written bits back afterwards.
#pragma once

#include <prncfg.h>

#include <string>
#include <vector>

#include "cli/commands/command.h"

namespace prncfg::cli {

// The --backup option of the commands that write. A function, not a
// constant: the commands' own constants copy it while they are initialised.
Argument BackupBeforeWriting();
// The --force option of the commands that write: --backup may replace an
// existing file.
Argument Force();
// The --no-verify option of the commands that write.
Argument NoVerify();

// Saves the switches about to change when --backup was given, sends every
// record in one set command, reads the written switches back (unless
// --no-verify) and prints what was written. `file` is the restored file,
// empty for write and set. Records that keep every bit are left out; when
// none is left nothing is sent.
int WriteRecords(const Invocation& in, std::vector<MemorySwitchRecord> records,
                 const std::string& file);

// Reads `written` back and throws a printer Failure, naming what the printer
// holds, when a bit it was given (0 or 1) did not take.
void VerifyWritten(Session& session, const std::vector<MemorySwitchRecord>& written);

}  // namespace prncfg::cli
