// The backup file: memory switches saved as JSON, version 1.
//
//   {
//     "format": "prncfg-switches",
//     "version": 1,
//     "switches": [
//       {"number": 1, "bits": "00000000"},
//       {"number": 5, "bits": "00000100"}
//     ]
//   }
//
// "number" is 1 to 255, each at most once; "bits" is eight characters 0 or 1,
// bit 8 first. Loading refuses another format or version, an empty list and
// any malformed entry; other keys are ignored, so later versions may add some.
#pragma once

#include <prncfg.h>

#include <istream>
#include <string>
#include <vector>

#include "cli/files/user_file.h"

namespace prncfg::cli {

constexpr const char* kBackupFormat = "prncfg-switches";
constexpr int kBackupVersion = 1;

// Throws a file Failure naming the file and what is wrong with it: missing,
// not a regular file, over 1 MiB, not JSON, or not a backup. "-" reads stdin.
std::vector<MemorySwitchRecord> LoadBackup(const std::string& path);

// The same for a file's content; `path` only names it in the message.
std::vector<MemorySwitchRecord> ParseBackupText(const std::string& content,
                                                const std::string& path);
// The same for a file already opened; `path` only names it in the message.
// Whatever the stream holds, the only exception is a file Failure.
std::vector<MemorySwitchRecord> ParseBackup(std::istream& in, const std::string& path);

// The file's text for `switches`.
std::string BackupText(const std::vector<MemorySwitchRecord>& switches);

// Writes the file atomically: a temporary file in the target's directory,
// flushed to disk, then renamed over the target (a link's target, the link
// staying a link). Throws a file Failure.
void SaveBackup(const std::string& path, const std::vector<MemorySwitchRecord>& switches);

// Throws a file Failure when `path` cannot be written: it (or what its link
// points to) exists and is not a regular file, its directory is missing or not
// writable, or it is the same file (by identity, through links) as `input`,
// the file the command reads ("-": standard input; empty: none). Run before
// the printer is contacted.
void CheckBackupTarget(const std::string& path, const std::string& input = "");

}  // namespace prncfg::cli
