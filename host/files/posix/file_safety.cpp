// The file rules on POSIX: stat and fstat for kinds and identities,
// realpath-style link resolution, mkstemp, fsync and rename for a
// replacement, and flock on the lock file.
#include "files/file_safety.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "files/temporary_files.h"

namespace prncfg::host::files {
namespace {

std::string Why(const char* step, int error) {
  return std::string(step) + ": " + std::strerror(error);
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Links in a chain beyond this are a loop.
constexpr int kMaxLinks = 40;

}  // namespace

TargetState StateOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ELOOP ? TargetState::kLinkLoop : TargetState::kMissing;
  }
  if (S_ISREG(info.st_mode)) return TargetState::kRegular;
  if (S_ISDIR(info.st_mode)) return TargetState::kDirectory;
  return TargetState::kOther;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> IdentityOfStandardInput() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ReplacementTarget(const std::string& path) {
  std::string target = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink(target.c_str(), buffer.data(), PATH_MAX);
    if (n <= 0) return target;
    const std::string link(buffer.data(), static_cast<size_t>(n));
    // A relative link is relative to the folder the link lies in.
    target = link[0] == '/' ? link : FolderOf(target) + "/" + link;
  }
  return target;
}

FolderState CheckFolder(const std::string& folder) {
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return FolderState::kWritable;
  return errno == ENOENT ? FolderState::kMissing : FolderState::kNotWritable;
}

ReadOutcome ReadStandardInput(size_t maxBytes, std::string& content, std::string& reason) {
  content.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A non-blocking stdin handed down by the caller: wait for its bytes.
      pollfd wait{STDIN_FILENO, POLLIN, 0};
      ::poll(&wait, 1, -1);
      continue;
    }
    if (n < 0) {
      reason = std::strerror(errno);
      return ReadOutcome::kFailed;
    }
    if (n == 0) return ReadOutcome::kRead;
    if (!AppendWithinBound(content, buffer, static_cast<size_t>(n), maxBytes, reason))
      return ReadOutcome::kTooLarge;
  }
}

ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::string& content,
                            std::string& reason) {
  content.clear();
  // O_NONBLOCK: opening a FIFO does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::strerror(errno);
    return errno == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kFailed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool directory = S_ISDIR(info.st_mode);
    ::close(fd);
    reason = directory ? "it is a directory" : "it is not a regular file";
    return directory ? ReadOutcome::kDirectory : ReadOutcome::kNotRegular;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      return ReadOutcome::kFailed;
    }
    if (n == 0) break;
    if (!AppendWithinBound(content, buffer, static_cast<size_t>(n), maxBytes, reason)) {
      ::close(fd);
      return ReadOutcome::kTooLarge;
    }
  }
  ::close(fd);
  return ReadOutcome::kRead;
}

std::string ReplaceRegularFile(const std::string& path, const std::string& contents) {
  const std::string target = ReplacementTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno == ELOOP) return "checking the target: it is a loop of links";
  if (exists && S_ISDIR(existing.st_mode)) return "checking the target: it is a directory";
  if (exists && !S_ISREG(existing.st_mode)) {
    return "checking the target: it is not a regular file (a device, FIFO or socket)";
  }
  std::string pattern = TemporaryPattern(target);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return Why("creating a temporary file", errno);
  const std::string temp(name.data());
  // mkstemp makes the file 0600: a replaced file keeps its permissions, a new
  // one is an ordinary file of the user's.
  mode_t mode = existing.st_mode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  int error = 0;
  if (::fchmod(fd, mode) != 0 || !WriteAll(fd, contents) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return Why("writing the temporary file", error);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return Why("moving the temporary file into place", error);
  }
  // The rename itself is durable only once the folder is on disk.
  const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return "";
}

void RemoveLeftovers(const std::string& path) {
  const std::string target = ReplacementTarget(path);
  const std::string folder = FolderOf(target);
  const size_t slash = target.rfind('/');
  const std::string targetName = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryOf(targetName, name)) continue;
    const std::string leftover = folder + "/" + name;
    struct stat info {};
    // Only regular files: a name that merely looks like one is left alone.
    if (::lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      ::unlink(leftover.c_str());
    }
  }
  ::closedir(directory);
}

namespace {

// Whether the descriptor still is the file that `path` names: false once the
// holder before us removed it (and perhaps another process made a new one).
bool StillNamedBy(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

FileLock::Outcome FileLock::Acquire(const std::string& path, int waitMs,
                                    std::unique_ptr<FileLock>& lock) {
  const std::string lockPath = ReplacementTarget(path) + ".lock";
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    bool ours = true;
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666 & ~mask);
    // A folder nobody may write to: an existing lock file still serves (and
    // stays, since it cannot be removed); without one nobody can save a
    // state there either, so there is nothing to guard.
    if (fd < 0) {
      fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      ours = false;
    }
    if (fd < 0) return Outcome::kUnavailable;
    bool locked = false;
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        locked = true;
        break;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(fd);
        return Outcome::kUnavailable;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        return Outcome::kBusy;
      }
      // flock has no timed wait; the holder is another process, so asking
      // again every few milliseconds is all there is.
      ::poll(nullptr, 0, 5);
    }
    if (locked && StillNamedBy(fd, lockPath)) {
      lock.reset(new FileLock(fd, ours ? lockPath : std::string()));
      return Outcome::kLocked;
    }
    // The holder removed the file we waited on: take the lock on the name
    // again.
    ::close(fd);
  }
}

FileLock::~FileLock() {
  // Removed while still held, so that nobody takes the lock on a file that
  // is about to go; a waiter on it notices (StillNamedBy) and starts again.
  if (!lockPath_.empty()) ::unlink(lockPath_.c_str());
  ::close(static_cast<int>(handle_));
}

}  // namespace prncfg::host::files
