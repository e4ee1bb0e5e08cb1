// Reading a file the user named, bounded and regular files only, and its
// JSON with a sentence for every flaw.
#include "user_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "exit_status.h"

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
  auto fail = [&](const std::string& what) { throw FileError(Named() + " " + what); };
  int fd = STDIN_FILENO;
  if (path != kStandardStream) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail("cannot be opened: " + std::string(std::strerror(errno)) + ".");
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      const bool directory = S_ISDIR(info.st_mode);
      ::close(fd);
      fail(directory ? "cannot be read: it is a directory."
                     : "cannot be read: it is not a regular file.");
    }
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && fd == STDIN_FILENO) {
      // A non-blocking stdin handed down by the caller: wait for its bytes.
      pollfd wait{fd, POLLIN, 0};
      ::poll(&wait, 1, -1);
      continue;
    }
    const int error = n < 0 ? errno : 0;
    if (n > 0) content.append(buffer, static_cast<size_t>(n));
    const bool tooLarge = content.size() > kMaxUserFileBytes;
    if (n <= 0 || tooLarge) {
      if (fd != STDIN_FILENO) ::close(fd);
      if (error != 0) fail("cannot be read: " + std::string(std::strerror(error)) + ".");
      if (tooLarge) fail("is larger than 1 MiB, far more than a " + kind + " holds.");
      return content;
    }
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
