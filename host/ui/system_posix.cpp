// The screen's system calls on Linux: getrandom, falling back to
// /dev/urandom, and xdg-open in a process of its own, on a forwarding page.
#include <fcntl.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ui/system_access.h"

extern char** environ;

namespace prncfg::ui {
namespace {

bool FillFromDevice(uint8_t* bytes, size_t count, std::string& reason) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::string("cannot open /dev/urandom: ") + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = std::string("cannot read /dev/urandom: ") + (n < 0 ? std::strerror(errno) : "EOF");
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return true;
}

// `text` with the characters that HTML gives a meaning to in an attribute
// written as entities. The address holds none of them; a page stays a page.
std::string HtmlEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    const char* entity = c == '&'   ? "&amp;"
                         : c == '<' ? "&lt;"
                         : c == '>' ? "&gt;"
                         : c == '"' ? "&quot;"
                                    : nullptr;
    if (entity != nullptr) {
      escaped += entity;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// A file: URL for an absolute path, every byte but the unreserved ones and
// the slashes percent-encoded.
std::string FileUrl(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("-._~/", c) != nullptr) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    }
  }
  return url;
}

// Writes the page that sends the browser on to `url` as `path`, which must
// not exist yet, readable and writable by this user alone.
bool WriteForwardingPage(const std::string& path, const std::string& url) {
  const std::string target = HtmlEscaped(url);
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>prncfg</title>\n";
  page += "<meta http-equiv=\"refresh\" content=\"0;url=" + target + "\"></head>\n";
  page +=
      "<body><p><a href=\"" + target + "\">Open the technician's screen</a></p></body></html>\n";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < page.size()) {
    const ssize_t n = ::write(fd, page.data() + done, page.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && done == page.size();
}

}  // namespace

bool FillRandom(uint8_t* bytes, size_t count, std::string& reason) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::getrandom(bytes + done, count - done, 0);
    if (n < 0 && errno == EINTR) continue;
    // A kernel or sandbox without the call still has the device.
    if (n < 0) return FillFromDevice(bytes + done, count - done, reason);
    done += static_cast<size_t>(n);
  }
  return true;
}

bool MakePrivateFolder(const std::filesystem::path& path, std::string& reason) {
  // The mode is given to mkdir itself: a folder made open and narrowed
  // afterwards could be entered meanwhile.
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  reason = errno == EEXIST ? "it exists" : std::strerror(errno);
  return false;
}

void WriteStdoutLinesAsLf() {}

size_t DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<size_t>(limit.rlim_cur);
}

bool HasDesktop() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool OpenInBrowser(const std::string& url, const std::filesystem::path& folder) {
  std::error_code error;
  const std::string page = (std::filesystem::absolute(folder, error) / "open.html").string();
  if (error || !WriteForwardingPage(page, url)) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The browser's chatter does not belong on the utility's stdout, whose
  // first line is the address.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "xdg-open";
  std::string target = FileUrl(page);
  char* argv[] = {program, target.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  // Reaped when it ends, whenever that is; the screen does not wait for it.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace prncfg::ui
