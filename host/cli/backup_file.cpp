// The backup file's JSON: loading with a sentence for every flaw, and saving
// through a temporary file renamed over the old one.
#include "backup_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "exit_status.h"
#include "switch_text.h"

namespace prncfg::cli {
namespace {

using nlohmann::ordered_json;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// "-" is standard input or output, which has no name of its own.
std::string DisplayName(const std::string& path) {
  return path == kStandardStream ? std::string("(standard input)") : path;
}

[[noreturn]] void Bad(const std::string& path, const std::string& what) {
  throw FileError("The backup file " + DisplayName(path) + " " + what);
}

// A backup is a few hundred bytes; the bound keeps a device or a huge file
// from filling memory.
constexpr size_t kMaxBackupBytes = 1 << 20;

// The whole of a backup file the user named, or of stdin for "-". Only a
// regular file is read, so that a directory, a FIFO or a device gives a file
// error rather than an exception or a wait.
std::string ReadInputFile(const std::string& path) {
  int fd = STDIN_FILENO;
  if (path != kStandardStream) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) Bad(path, "cannot be opened: " + std::string(std::strerror(errno)) + ".");
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      const bool directory = S_ISDIR(info.st_mode);
      ::close(fd);
      Bad(path, directory ? "cannot be read: it is a directory."
                          : "cannot be read: it is not a regular file.");
    }
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && fd == STDIN_FILENO) {
      pollfd wait{fd, POLLIN, 0};
      ::poll(&wait, 1, -1);
      continue;
    }
    if (n <= 0) {
      const int error = n < 0 ? errno : 0;
      if (fd != STDIN_FILENO) ::close(fd);
      if (error != 0) Bad(path, "cannot be read: " + std::string(std::strerror(error)) + ".");
      break;
    }
    content.append(buffer, static_cast<size_t>(n));
    if (content.size() > kMaxBackupBytes) {
      if (fd != STDIN_FILENO) ::close(fd);
      Bad(path, "is larger than 1 MiB; it is not a prncfg switch backup.");
    }
  }
  return content;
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

// Bytes no text file holds: a file with them is not JSON at all.
bool LooksBinary(const std::string& content) {
  return std::any_of(content.begin(), content.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
  });
}

// The JSON of a file the user named; every flaw is a file Failure in our own
// words, with the line and column where the parser stopped.
ordered_json ParseJson(const std::string& path, const std::string& content) {
  if (LooksBinary(content)) Bad(path, "is not a JSON file.");
  try {
    return ordered_json::parse(content);
  } catch (const ordered_json::parse_error& error) {
    // byte counts from 1 and points just past the character that stopped it.
    const size_t at = std::min(error.byte == 0 ? 0 : error.byte - 1, content.size());
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < at; ++i) {
      if (content[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    const std::string why = at >= content.size()
                                ? "the file ends before the JSON does"
                                : "unexpected '" + std::string(1, content[at]) + "'";
    throw FileError(DisplayName(path) + " line " + std::to_string(line) + ", column " +
                    std::to_string(column) + ": " + why + "; the backup file is not valid JSON.");
  } catch (const ordered_json::out_of_range&) {
    Bad(path, "holds a number too large to read; it is not a prncfg switch backup.");
  } catch (const ordered_json::exception&) {
    Bad(path, "is not valid JSON.");
  }
}

}  // namespace

std::vector<MemorySwitchRecord> LoadBackup(const std::string& path) {
  const std::string content = ReadInputFile(path);
  const ordered_json doc = ParseJson(path, content);
  const auto format = doc.is_object() ? doc.find("format") : doc.end();
  if (!doc.is_object() || format == doc.end() || !format->is_string() ||
      *format != kBackupFormat) {
    Bad(path, "is not a prncfg switch backup (its \"format\" is not \"" +
                  std::string(kBackupFormat) + "\").");
  }
  const auto version = doc.find("version");
  // 1.0 is the number 1 written another way.
  const bool whole = version != doc.end() &&
                     (version->is_number_integer() ||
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
  const std::string text = BackupText(switches);

  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) Bad(path, "cannot be written: " + std::string(std::strerror(errno)) + ".");
  // mkstemp creates the file 0600; a backup is an ordinary file of the user's.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  const int savedErrno = errno;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    const int error = ok ? errno : savedErrno;
    unlink(temp.c_str());
    Bad(path, "cannot be written: " + std::string(std::strerror(error)) + ".");
  }
}

void CheckBackupTarget(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    Bad(path, "cannot be written: it is a directory.");
  }
  const std::string directory = DirectoryOf(path);
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    Bad(path, "cannot be written: its directory " + directory + " is " +
                  (errno == ENOENT ? "missing." : "not writable."));
  }
}

}  // namespace prncfg::cli
