// The backup file's JSON: loading with a sentence for every flaw, and saving
// through the file rules' atomic replacement (file_safety.h).
#include "cli/files/backup_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/files/user_file.h"
#include "cli/output/exit_status.h"
#include "cli/printer/switch_text.h"
#include "files/file_safety.h"

namespace prncfg::cli {
namespace {

using nlohmann::ordered_json;

UserFile BackupInput(const std::string& path) { return {path, "backup file"}; }

[[noreturn]] void Bad(const std::string& path, const std::string& what) {
  throw FileError(BackupInput(path).Named() + " " + what);
}

MemorySwitchRecord EntryRecord(const std::string& path, const ordered_json& entry, size_t index) {
  const std::string where = "entry " + std::to_string(index + 1) + " of \"switches\"";
  if (!entry.is_object()) Bad(path, "is not usable: " + where + " is not an object.");
  const auto number = entry.find("number");
  if (number == entry.end() || !number->is_number_integer() || *number < 1 || *number > 255) {
    Bad(path, "is not usable: " + where + " needs a \"number\" between 1 and 255.");
  }
  const auto bits = entry.find("bits");
  MemorySwitchRecord record{};
  record.number = number->get<uint8_t>();
  if (bits == entry.end() || !bits->is_string() ||
      !ParseBits(bits->get<std::string>(), false, record)) {
    Bad(path, "is not usable: " + where + " needs \"bits\" of 8 characters 0 or 1, bit 8 first.");
  }
  return record;
}

}  // namespace

std::vector<MemorySwitchRecord> LoadBackup(const std::string& path) {
  const UserFile input = BackupInput(path);
  return ParseBackupText(input.Read(), path);
}

std::vector<MemorySwitchRecord> ParseBackup(std::istream& in, const std::string& path) {
  std::string content;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<size_t>(in.gcount()));
    if (content.size() > kMaxUserFileBytes) {
      Bad(path, "is larger than 1 MiB, far more than a backup file holds.");
    }
  }
  return ParseBackupText(content, path);
}

std::vector<MemorySwitchRecord> ParseBackupText(const std::string& content,
                                                const std::string& path) {
  // Every member is tested for its type before its value is taken, so that
  // no content can make the JSON library throw.
  const ordered_json doc = BackupInput(path).Parse(content);
  const auto format = doc.is_object() ? doc.find("format") : doc.end();
  if (!doc.is_object() || format == doc.end() || !format->is_string() || *format != kBackupFormat) {
    Bad(path, "is not a prncfg switch backup (its \"format\" is not \"" +
                  std::string(kBackupFormat) + "\").");
  }
  const auto version = doc.find("version");
  // 1.0 is the number 1 written another way.
  const bool whole =
      version != doc.end() && (version->is_number_integer() ||
                               (version->is_number_float() &&
                                version->get<double>() == static_cast<double>(kBackupVersion)));
  if (!whole) {
    Bad(path, version == doc.end() || !version->is_number()
                  ? "has no \"version\" number."
                  : "has version " + version->dump() + "; this prncfg reads version " +
                        std::to_string(kBackupVersion) + ".");
  }
  if (version->is_number_integer() && *version != kBackupVersion) {
    Bad(path, "has version " + version->dump() + "; this prncfg reads version " +
                  std::to_string(kBackupVersion) + ".");
  }
  const auto list = doc.find("switches");
  if (list == doc.end() || !list->is_array() || list->empty()) {
    Bad(path, "is not usable: \"switches\" must be a list of at least one switch.");
  }
  std::vector<MemorySwitchRecord> records;
  for (size_t i = 0; i < list->size(); ++i) {
    const auto record = EntryRecord(path, (*list)[i], i);
    for (const auto& earlier : records) {
      if (earlier.number == record.number) {
        Bad(path, "is not usable: switch " + std::to_string(record.number) + " appears twice.");
      }
    }
    records.push_back(record);
  }
  return records;
}

std::string BackupText(const std::vector<MemorySwitchRecord>& switches) {
  ordered_json doc;
  doc["format"] = kBackupFormat;
  doc["version"] = kBackupVersion;
  doc["switches"] = ordered_json::array();
  for (const auto& record : switches) {
    doc["switches"].push_back({{"number", record.number}, {"bits", BitsText(record)}});
  }
  return doc.dump(2) + "\n";
}

void SaveBackup(const std::string& path, const std::vector<MemorySwitchRecord>& switches) {
  const std::string why = host::files::ReplaceRegularFile(path, BackupText(switches));
  if (!why.empty()) Bad(path, "cannot be written: " + why + ".");
}

void CheckBackupTarget(const std::string& path, const std::string& input) {
  // Only regular files are replaced: a device, FIFO or socket stays what it
  // is. A link is followed; its target is checked and later replaced.
  const std::string target = host::files::ReplacementTarget(path);
  switch (host::files::StateOf(target)) {
    case host::files::TargetState::kDirectory:
      Bad(path, "cannot be written: it is a directory.");
    case host::files::TargetState::kOther:
      Bad(path,
          "cannot be written: it is not a regular file (a device, FIFO or socket); a backup "
          "goes only to a regular file.");
    case host::files::TargetState::kMissing:
    case host::files::TargetState::kRegular:
      break;
  }
  if (!input.empty()) {
    const auto written = host::files::IdentityOf(target);
    const auto read = input == kStandardStream ? host::files::IdentityOfStandardInput()
                                               : host::files::IdentityOf(input);
    if (written && read && *written == *read) {
      Bad(path, "is the file this command reads (" +
                    (input == kStandardStream ? std::string("standard input") : input) +
                    "); saving the printer's bits there would replace it. Give another file.");
    }
  }
  const std::string directory = host::files::FolderOf(target);
  const host::files::FolderState folder = host::files::CheckFolder(directory);
  if (folder != host::files::FolderState::kWritable) {
    Bad(path, "cannot be written: its directory " + directory + " is " +
                  (folder == host::files::FolderState::kMissing ? "missing." : "not writable."));
  }
}

}  // namespace prncfg::cli
