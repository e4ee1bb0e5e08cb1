// The rules for the files the host side reads and replaces, one
// implementation per system (posix/file_safety.cpp, windows/file_safety.cpp):
// only regular files are read or replaced, reads are bounded, a link is
// followed and its target replaced in the target's own folder, two paths are
// the same file by their identity, and a state file is locked while in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace prncfg::host::files {

// What a path names, a symbolic link counting as what it points to;
// kLinkLoop: a chain of links that never ends (a -> b -> a), which names
// nothing and must not be replaced by a file either.
enum class TargetState { kMissing, kRegular, kDirectory, kOther, kLinkLoop };
TargetState StateOf(const std::string& path);

// A file's identity: device and inode on POSIX, volume serial number and
// file index on Windows. Two paths with one identity are one file, whatever
// links or names lead there.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && file == other.file;
  }
};
// nullopt when the path names nothing (or nothing reachable).
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The identity of what standard input reads, when it is a file.
std::optional<FileIdentity> IdentityOfStandardInput();

// The path a replacement of `path` goes to: a symbolic link is followed
// (through any chain of links), so that the link stays a link and its target
// is replaced in the target's own folder. A path that names nothing yet is
// itself, or the target of a link that points nowhere yet.
std::string ReplacementTarget(const std::string& path);

// The folder a file lies in: "." for a bare name.
std::string FolderOf(const std::string& path);

// Whether a new file can be made in `folder`.
enum class FolderState { kWritable, kMissing, kNotWritable };
FolderState CheckFolder(const std::string& folder);

// Adds `count` bytes to what a reader has collected; false once the whole
// passes `maxBytes`, with `content` cleared and `reason` saying so. Every
// bounded reader of both systems checks its size this way, as the bytes come
// (not from the file's size, so a file that grows while it is read is bounded
// too).
inline bool AppendWithinBound(std::string& content, const char* bytes, size_t count,
                              size_t maxBytes, std::string& reason) {
  content.append(bytes, count);
  if (content.size() <= maxBytes) return true;
  content.clear();
  reason = "it is larger than " + std::to_string(maxBytes) + " bytes";
  return false;
}

// Reads all of a regular file of at most `maxBytes`. A FIFO is not waited
// for, a device is not read at all.
enum class ReadOutcome { kRead, kMissing, kDirectory, kNotRegular, kTooLarge, kFailed };
ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::string& content,
                            std::string& reason);
// Reads standard input to its end, at most `maxBytes` (kRead, kTooLarge or
// kFailed), waiting for its bytes whatever it is: a file, a pipe, a console.
ReadOutcome ReadStandardInput(size_t maxBytes, std::string& content, std::string& reason);

// Replaces the regular file at ReplacementTarget(path) with `contents` so
// that a reader sees the old contents or the new, never a mix, also after a
// crash: a temporary file TARGET.tmp.XXXXXX in the target's folder is
// written, flushed to disk and moved over the target (on POSIX the folder is
// flushed too). An existing target that is not a regular file, or a loop of
// links, is refused and left as it is. A new file gets the permissions a program gives its user's
// files; a replaced one keeps its own. Returns "" when done, else why not as
// "STEP: REASON"; no temporary file is left.
std::string ReplaceRegularFile(const std::string& path, const std::string& contents);

// Removes TARGET.tmp.XXXXXX files (six characters after ".tmp.") that a save
// killed part way left beside ReplacementTarget(path). Call it holding the
// file's lock, so that no save in progress loses its temporary file.
void RemoveLeftovers(const std::string& path);

// An exclusive lock on a file, held as long as the object lives. The lock is
// taken on PATH.lock beside the file rather than on the file itself: every
// save replaces the file, and a lock held on the replaced one would guard
// nothing. The holder removes PATH.lock when it lets go, so that lock files
// do not pile up beside state files; a process that was waiting on the
// removed file sees that the name now leads elsewhere (or nowhere) and takes
// the lock again on the name, so two holders never hold two different files.
class FileLock {
 public:
  enum class Outcome {
    kLocked,       // held now
    kBusy,         // another process held it for all of the wait
    kUnavailable,  // no lock file can be made or opened (a read-only folder); nothing to guard
  };
  // Waits up to waitMs for the lock (0: tries once).
  static Outcome Acquire(const std::string& path, int waitMs, std::unique_ptr<FileLock>& lock);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileLock(intptr_t handle, std::string lockPath)
      : handle_(handle), lockPath_(std::move(lockPath)) {}
  intptr_t handle_;
  std::string lockPath_;  // removed on release; empty when it is not ours to remove
};

}  // namespace prncfg::host::files
