// Reading a file the user named, bounded and regular files only, with a
// sentence for every reason it cannot be read.
#include "cli/files/user_file.h"

#include "cli/output/failure.h"
#include "files/file_safety.h"

namespace prncfg::cli {

std::string UserFile::Named() const {
  return "The " + kind + " " + (path == kStandardStream ? "(standard input)" : path);
}

std::string UserFile::Read() const {
  std::string content;
  std::string reason;
  if (path != kStandardStream) {
    switch (host::files::ReadRegularFile(path, kMaxUserFileBytes, content, reason)) {
      case host::files::ReadOutcome::kRead:
        return content;
      case host::files::ReadOutcome::kMissing:
      case host::files::ReadOutcome::kFailed:
        throw FileError(Named() + " cannot be opened: " + reason + ".");
      case host::files::ReadOutcome::kTooLarge:
        throw FileError(Named() + " is larger than 1 MiB, far more than a " + kind + " holds.");
      case host::files::ReadOutcome::kDirectory:
      case host::files::ReadOutcome::kNotRegular:
        throw FileError(Named() + " cannot be read: " + reason + ".");
    }
  }
  switch (host::files::ReadStandardInput(kMaxUserFileBytes, content, reason)) {
    case host::files::ReadOutcome::kRead:
      return content;
    case host::files::ReadOutcome::kTooLarge:
      throw FileError(Named() + " is larger than 1 MiB, far more than a " + kind + " holds.");
    default:
      throw FileError(Named() + " cannot be read: " + reason + ".");
  }
}

}  // namespace prncfg::cli
