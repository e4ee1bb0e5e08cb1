// The backup file's JSON: loading with a sentence for every flaw, and saving
// through the system's atomic replacement of a file (file_ops.h).
#include "backup_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "exit_status.h"
#include "file_ops.h"
#include "switch_text.h"

namespace prncfg::cli {
namespace {

using nlohmann::ordered_json;

[[noreturn]] void Bad(const std::string& path, const std::string& what) {
  throw FileError("The backup file " + path + " " + what);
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
  std::ifstream in(path, std::ios::binary);
  if (!in) Bad(path, "cannot be opened: " + std::string(std::strerror(errno)) + ".");
  return ParseBackup(in, path);
}

std::vector<MemorySwitchRecord> ParseBackup(std::istream& in, const std::string& path) {
  ordered_json doc;
  try {
    doc = ordered_json::parse(in);
  } catch (const ordered_json::parse_error& error) {
    Bad(path, "is not valid JSON (" + std::string(error.what()) + ").");
  } catch (const ordered_json::exception&) {
    // The parser's one other complaint: a number beyond what a double holds,
    // such as 1e400, even in a member we would ignore.
    Bad(path, "is not usable: it holds a number too large to read.");
  }
  // Every member is tested for its type before its value is taken, so that
  // no content can make the JSON library throw.
  const auto format = doc.find("format");  // end() for anything but an object
  if (format == doc.end() || !format->is_string() || *format != kBackupFormat) {
    Bad(path, "is not a prncfg switch backup (its \"format\" is not \"" +
                  std::string(kBackupFormat) + "\").");
  }
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer()) {
    Bad(path, "has no \"version\" number.");
  }
  if (*version != kBackupVersion) {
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

void SaveBackup(const std::string& path, const std::vector<MemorySwitchRecord>& switches) {
  ordered_json doc;
  doc["format"] = kBackupFormat;
  doc["version"] = kBackupVersion;
  doc["switches"] = ordered_json::array();
  for (const auto& record : switches) {
    doc["switches"].push_back({{"number", record.number}, {"bits", BitsText(record)}});
  }
  const std::string text = doc.dump(2) + "\n";

  const std::string why = host::files::ReplaceFileContents(path, text);
  if (!why.empty()) Bad(path, "cannot be written: " + why + ".");
}

void CheckBackupTarget(const std::string& path) {
  using namespace host::files;
  if (KindOf(path) == PathKind::kDirectory) Bad(path, "cannot be written: it is a directory.");
  const std::string directory = DirectoryOf(path);
  const FolderState folder = CheckFolder(directory);
  if (folder != FolderState::kWritable) {
    Bad(path, "cannot be written: its directory " + directory + " is " +
                  (folder == FolderState::kMissing ? "missing." : "not writable."));
  }
}

}  // namespace prncfg::cli
