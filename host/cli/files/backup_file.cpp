// The backup file: loading through the one reader of profiles and backups,
// saving through the file rules' atomic replacement (file_safety.h), and the
// checks of a target before anything is sent.
#include "cli/files/backup_file.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "cli/files/profile.h"
#include "cli/files/user_file.h"
#include "cli/output/failure.h"
#include "cli/printer/switch_text.h"
#include "files/file_safety.h"
#include "ports/uri.h"

namespace prncfg::cli {
namespace {

using nlohmann::ordered_json;

UserFile BackupInput(const std::string& path) { return {path, kBackupFileKind}; }

[[noreturn]] void Bad(const std::string& path, const std::string& what) {
  throw FileError(BackupInput(path).Named() + " " + what);
}

// Now in UTC, ISO 8601 to the second: "2026-12-25T10:00:00Z".
std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Whether two paths name one file, through links. Where both exist their
// identities decide; where one does not exist yet (a state file before its
// first save) their folders' identities and their names do.
bool SameFile(const std::string& a, const std::string& b) {
  const std::string targetA = host::files::ReplacementTarget(a);
  const std::string targetB = host::files::ReplacementTarget(b);
  const auto idA = host::files::IdentityOf(targetA);
  const auto idB = host::files::IdentityOf(targetB);
  if (idA && idB) return *idA == *idB;
  if (idA || idB) return false;
  const auto name = [](const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
  };
  const auto folderA = host::files::IdentityOf(host::files::FolderOf(targetA));
  const auto folderB = host::files::IdentityOf(host::files::FolderOf(targetB));
  return folderA && folderB && *folderA == *folderB && name(targetA) == name(targetB);
}

// The state file of a sim: port, empty for any other port (and for a URI
// that does not parse, which the session reports when it opens it).
std::string StateFileOf(const std::string& port) {
  try {
    const host::PortAddress address = host::ParsePortUri(port);
    return address.kind == host::PortKind::kSim ? address.sim.stateFile : "";
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

std::vector<MemorySwitchRecord> LoadBackup(const std::string& path) {
  return ParseBackupText(BackupInput(path).Read(), path);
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
  // The reader refuses a profile when it reads for a backup file.
  const Profile file = ReadSwitchFile(BackupInput(path), content);
  std::vector<MemorySwitchRecord> records;
  for (const WantedSwitch& wanted : file.switches) records.push_back(wanted.bits);
  return records;
}

std::string BackupText(const std::vector<MemorySwitchRecord>& switches, const std::string& port) {
  ordered_json doc;
  doc["format"] = kBackupFormat;
  doc["version"] = kBackupVersion;
  doc["created"] = UtcNow();
  doc["port"] = port;
  doc["prncfgVersion"] = PRNCFG_TOOL_VERSION;
  doc["switches"] = ordered_json::array();
  for (const auto& record : switches) {
    doc["switches"].push_back({{"number", record.number}, {"bits", BitsText(record)}});
  }
  return doc.dump(2) + "\n";
}

void SaveBackup(const std::string& path, const std::vector<MemorySwitchRecord>& switches,
                const std::string& port) {
  const std::string why = host::files::ReplaceRegularFile(path, BackupText(switches, port));
  if (!why.empty()) Bad(path, "cannot be written: " + why + ".");
}

void CheckBackupTarget(const std::string& path, const BackupTargetRules& rules) {
  // Only regular files are replaced: a device, FIFO or socket stays what it
  // is. A link is followed; its target is checked and later replaced.
  const std::string target = host::files::ReplacementTarget(path);
  const host::files::TargetState state = host::files::StateOf(target);
  switch (state) {
    case host::files::TargetState::kDirectory:
      Bad(path, "cannot be written: it is a directory.");
    case host::files::TargetState::kOther:
      Bad(path,
          "cannot be written: it is not a regular file (a device, FIFO or socket); a backup "
          "goes only to a regular file.");
    case host::files::TargetState::kLinkLoop:
      Bad(path, "cannot be written: it is a loop of symbolic links that leads to no file.");
    case host::files::TargetState::kMissing:
    case host::files::TargetState::kRegular:
      break;
  }
  const std::string& input = rules.input;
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
  const std::string stateFile = StateFileOf(rules.port);
  if (!stateFile.empty()) {
    if (SameFile(path, stateFile)) {
      Bad(path, "is the state file of the virtual printer this command talks to (" + rules.port +
                    "); a backup there would replace the printer's own state. Give another "
                    "file.");
    }
    if (SameFile(path, host::files::ReplacementTarget(stateFile) + ".lock")) {
      Bad(path, "is the lock file of the virtual printer's state file " + stateFile +
                    "; a backup there would break the lock. Give another file.");
    }
  }
  if (rules.mustBeNew && state == host::files::TargetState::kRegular) {
    Bad(path,
        "exists already; a backup made before a write never replaces a file (it may hold the "
        "only copy of older bits). Give a new file name, or --force to replace it.");
  }
  const std::string directory = host::files::FolderOf(target);
  const host::files::FolderState folder = host::files::CheckFolder(directory);
  if (folder != host::files::FolderState::kWritable) {
    Bad(path, "cannot be written: its directory " + directory + " is " +
                  (folder == host::files::FolderState::kMissing ? "missing." : "not writable."));
  }
}

}  // namespace prncfg::cli
