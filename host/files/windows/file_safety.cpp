// The file rules on Windows: GetFileInformationByHandle for kinds and
// identities, the final path of a handle for links, MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH for a replacement, and
// LockFileEx on the lock file.
#include "files/file_safety.h"

#include <windows.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "files/temporary_files.h"
#include "files/windows/system_error.h"

namespace prncfg::host::files {
namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

std::string Why(const char* step, DWORD error) {
  return std::string(step) + ": " + SystemErrorText(error);
}

// Opens for looking only: attributes and identity, following links.
HANDLE OpenToLook(const std::string& path) {
  return CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

TargetState StateOf(const std::string& path) {
  HANDLE handle = OpenToLook(path);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? TargetState::kLinkLoop
                                                         : TargetState::kMissing;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  if (!known || type != FILE_TYPE_DISK) return TargetState::kOther;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return TargetState::kDirectory;
  return TargetState::kRegular;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  HANDLE handle = OpenToLook(path);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> IdentityOfStandardInput() {
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  return IdentityOfHandle(handle);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string ReplacementTarget(const std::string& path) {
  // The final path of what the name opens is the file behind every link.
  HANDLE handle = OpenToLook(path);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetFinalPathNameByHandleW(
      handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  if (n == 0 || n >= buffer.size()) return path;
  return Narrow(std::wstring(buffer.data(), n));
}

FolderState CheckFolder(const std::string& folder) {
  // Folder permissions are too many ways to know ahead: a folder that exists
  // is tried, and a refusal is reported when the file is written.
  const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FolderState::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderState::kWritable
                                                 : FolderState::kNotWritable;
}

ReadOutcome ReadStandardInput(size_t maxBytes, std::string& content, std::string& reason) {
  content.clear();
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &n, nullptr)) {
      // The writing end of a pipe closed: that is the end of the input.
      if (GetLastError() == ERROR_BROKEN_PIPE) return ReadOutcome::kRead;
      reason = SystemErrorText(GetLastError());
      return ReadOutcome::kFailed;
    }
    if (n == 0) return ReadOutcome::kRead;
    if (!AppendWithinBound(content, buffer, n, maxBytes, reason)) return ReadOutcome::kTooLarge;
  }
}

ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::string& content,
                            std::string& reason) {
  content.clear();
  HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    reason = SystemErrorText(error);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadOutcome::kMissing
                                                                          : ReadOutcome::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info) || GetFileType(handle) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(handle);
    reason = directory ? "it is a directory" : "it is not a regular file";
    return directory ? ReadOutcome::kDirectory : ReadOutcome::kNotRegular;
  }
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
      reason = SystemErrorText(GetLastError());
      CloseHandle(handle);
      return ReadOutcome::kFailed;
    }
    if (n == 0) break;
    if (!AppendWithinBound(content, buffer, n, maxBytes, reason)) {
      CloseHandle(handle);
      return ReadOutcome::kTooLarge;
    }
  }
  CloseHandle(handle);
  return ReadOutcome::kRead;
}

std::string ReplaceRegularFile(const std::string& path, const std::string& contents) {
  const std::string target = ReplacementTarget(path);
  const TargetState state = StateOf(target);
  if (state == TargetState::kDirectory) return "checking the target: it is a directory";
  if (state == TargetState::kLinkLoop) return "checking the target: it is a loop of links";
  if (state == TargetState::kOther) {
    return "checking the target: it is not a regular file (a device or a pipe)";
  }
  std::random_device seed;
  std::mt19937 random(seed());
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string temp;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temp = TemporaryName(target, random);
    handle = CreateFileW(Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) return Why("creating a temporary file", GetLastError());
  size_t done = 0;
  DWORD error = 0;
  while (done < contents.size() && error == 0) {
    DWORD n = 0;
    if (!WriteFile(handle, contents.data() + done, static_cast<DWORD>(contents.size() - done), &n,
                   nullptr) ||
        n == 0) {
      error = GetLastError();
    }
    done += n;
  }
  if (error == 0 && !FlushFileBuffers(handle)) error = GetLastError();
  CloseHandle(handle);
  if (error != 0) {
    DeleteFileW(Wide(temp).c_str());
    return Why("writing the temporary file", error);
  }
  if (!MoveFileExW(Wide(temp).c_str(), Wide(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileW(Wide(temp).c_str());
    return Why("moving the temporary file into place", error);
  }
  return "";
}

void RemoveLeftovers(const std::string& path) {
  const std::string target = ReplacementTarget(path);
  const std::string folder = FolderOf(target);
  const size_t slash = target.find_last_of("/\\");
  const std::string targetName = slash == std::string::npos ? target : target.substr(slash + 1);
  WIN32_FIND_DATAW found{};
  HANDLE search =
      FindFirstFileW(Wide(folder + "\\" + targetName + kTemporaryInfix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Narrow(found.cFileName);
    if (IsTemporaryOf(targetName, name) &&
        !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      DeleteFileW(Wide(folder + "\\" + name).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

FileLock::Outcome FileLock::Acquire(const std::string& path, int waitMs,
                                    std::unique_ptr<FileLock>& lock) {
  const std::wstring lockPath = Wide(ReplacementTarget(path) + ".lock");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    // Deleted once the last handle on it closes, so that lock files do not
    // pile up. After the holder's handle closes while another process still
    // has one, the file is pending deletion and opening it fails with
    // ERROR_ACCESS_DENIED until that process lets go: that, too, is busy.
    HANDLE handle =
        CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const DWORD openError = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (handle == INVALID_HANDLE_VALUE && openError != ERROR_ACCESS_DENIED) {
      // A folder nobody may write to: an existing lock file still serves.
      handle = CreateFileW(lockPath.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) return Outcome::kUnavailable;
    }
    if (handle != INVALID_HANDLE_VALUE) {
      OVERLAPPED whole{};
      if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
        lock.reset(new FileLock(reinterpret_cast<intptr_t>(handle), std::string()));
        return Outcome::kLocked;
      }
      const DWORD lockError = GetLastError();
      CloseHandle(handle);
      if (lockError != ERROR_LOCK_VIOLATION) return Outcome::kUnavailable;
    }
    if (std::chrono::steady_clock::now() >= deadline) return Outcome::kBusy;
    // The holder is another process; asking again every few milliseconds is
    // how a bounded wait is made from LockFileEx without overlapped I/O.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

FileLock::~FileLock() {
  // Closing the handle releases its lock, and the last handle removes the
  // file (FILE_FLAG_DELETE_ON_CLOSE).
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace prncfg::host::files
