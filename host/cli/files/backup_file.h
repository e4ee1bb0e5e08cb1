// The backup file: memory switches saved as JSON, version 1.
//
//   {
//     "format": "prncfg-switches",
//     "version": 1,
//     "created": "2026-12-25T10:00:00Z",
//     "port": "tcp:192.168.1.50",
//     "prncfgVersion": "0.1.0",
//     "switches": [
//       {"number": 1, "bits": "00000000"},
//       {"number": 5, "bits": "00000100"}
//     ]
//   }
//
// "number" is 1 to 255, each at most once; "bits" is eight characters 0 or 1,
// bit 8 first. It is read by the one reader of profiles and backups
// (profile.h), whose rules are those of both formats.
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
// not a regular file, over 1 MiB, not JSON, not a backup (a profile is
// refused too: restore and diff want every bit). "-" reads stdin.
std::vector<MemorySwitchRecord> LoadBackup(const std::string& path);

// The same for a file's content; `path` only names it in the message.
std::vector<MemorySwitchRecord> ParseBackupText(const std::string& content,
                                                const std::string& path);
// The same for a file already opened; `path` only names it in the message.
// Whatever the stream holds, the only exception is a file Failure.
std::vector<MemorySwitchRecord> ParseBackup(std::istream& in, const std::string& path);

// The file's text for `switches`, read from the printer at `port` (its URI)
// now.
std::string BackupText(const std::vector<MemorySwitchRecord>& switches, const std::string& port);

// Writes the file atomically: a temporary file in the target's directory,
// flushed to disk, then renamed over the target (a link's target, the link
// staying a link). Throws a file Failure.
void SaveBackup(const std::string& path, const std::vector<MemorySwitchRecord>& switches,
                const std::string& port);

// What a backup target must not be, besides a file that is not regular.
struct BackupTargetRules {
  // The file the command reads ("-": standard input; empty: none).
  std::string input;
  // The port the command talks to: for sim:FILE neither the state file nor
  // its lock file may take the backup.
  std::string port;
  // The safety copy of a write (--backup without --force) never replaces a
  // file: an earlier backup there may be the only copy of older bits.
  bool mustBeNew = false;
};

// Throws a file Failure when `path` cannot be written: it (or what its link
// points to) exists and is not a regular file, it is a loop of links, its
// directory is missing or not writable, it is (by identity, through links)
// a file the rules name, or it exists and must be new. Run before the
// printer is contacted.
void CheckBackupTarget(const std::string& path, const BackupTargetRules& rules);

}  // namespace prncfg::cli
