// Reading a file the user named, bounded and regular files only, and its
// JSON with a sentence for every flaw.
#include "cli/files/user_file.h"

#include <algorithm>

#include "cli/output/exit_status.h"
#include "files/file_safety.h"

namespace prncfg::cli {
namespace {

using nlohmann::ordered_json;

// Bytes no text file holds: a file with them is not JSON at all.
bool LooksBinary(const std::string& content) {
  return std::any_of(content.begin(), content.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
  });
}

}  // namespace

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

ordered_json UserFile::Parse(const std::string& content,
                             const ordered_json::parser_callback_t& callback) const {
  if (LooksBinary(content)) throw FileError(Named() + " is not a JSON file.");
  try {
    return ordered_json::parse(content, callback);
  } catch (const ordered_json::parse_error& error) {
    // byte counts from 1 and points at the character that stopped the parser.
    const size_t at = std::min(error.byte == 0 ? 0 : error.byte - 1, content.size());
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < at; ++i) {
      column = content[i] == '\n' ? 1 : column + 1;
      if (content[i] == '\n') ++line;
    }
    const std::string why = at >= content.size()
                                ? "the file ends before the JSON does"
                                : "unexpected '" + std::string(1, content[at]) + "'";
    throw FileError(Named() + " is not valid JSON at line " + std::to_string(line) + ", column " +
                    std::to_string(column) + ": " + why + ".");
  } catch (const ordered_json::out_of_range&) {
    throw FileError(Named() + " holds a number too large to read.");
  } catch (const ordered_json::exception&) {
    throw FileError(Named() + " is not valid JSON.");
  }
}

}  // namespace prncfg::cli
