// Writing records in one set command for write, set and restore, optionally
// saving the bits about to change to a backup file first.
#pragma once

#include <prncfg.h>

#include <string>
#include <vector>

#include "command.h"

namespace prncfg::cli {

// The --backup option of the commands that write. A function, not a
// constant: the commands' own constants copy it while they are initialised.
Argument BackupBeforeWriting();

// Saves the switches about to change when --backup was given, sends every
// record in one set command and prints what was written. `file` is the
// restored file, empty for write and set.
int WriteRecords(const Invocation& in, std::vector<MemorySwitchRecord> records,
                 const std::string& file);

}  // namespace prncfg::cli
