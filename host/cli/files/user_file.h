// Files the user names on the command line, as inputs: read whole only when
// they are regular files of sane size (their JSON is read by the file rules'
// strict reader, files/strict_json.h).
#pragma once

#include <string>

namespace prncfg::cli {

// As a file name: standard input for reading, standard output for `backup`.
constexpr const char* kStandardStream = "-";

// A backup or a profile is a few hundred bytes; the bound keeps a device or a
// huge file from filling memory.
constexpr size_t kMaxUserFileBytes = 1 << 20;

// The kind of a file that restore and diff read.
constexpr const char* kBackupFileKind = "backup file";

// One input file: its path and what it is called in messages.
struct UserFile {
  std::string path;  // "-" is standard input
  std::string kind;  // "backup file", "profile"

  // "The backup file saved.json", "The profile (standard input)".
  std::string Named() const;

  // The whole file. Throws a file Failure when it cannot be opened, is not a
  // regular file (a directory, FIFO or device), cannot be read or is larger
  // than kMaxUserFileBytes.
  std::string Read() const;
};

}  // namespace prncfg::cli
