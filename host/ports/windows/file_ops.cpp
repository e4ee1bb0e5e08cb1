// The host side's file-system calls on Windows: file attributes, and the
// replacement of a file by a new file beside it, FlushFileBuffers and
// MoveFileEx with write-through.
#include "file_ops.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "system_error.h"

namespace prncfg::host::files {
namespace {

std::string Why(const char* step, DWORD error) {
  return std::string(step) + ": " + host::SystemErrorText(error);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A name beside `path` that no other writer picks: the process id and a
// counter, tried until CREATE_NEW succeeds.
HANDLE CreateTemporary(const std::string& path, std::string* temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp =
        path + ".tmp." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(counter++);
    const HANDLE file = CreateFileA(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

PathKind KindOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::kOther;
  return PathKind::kRegular;
}

std::string DirectoryOf(const std::string& path) {
  size_t separator = std::string::npos;
  for (size_t i = path.size(); i-- > 0;) {
    if (IsSeparator(path[i])) {
      separator = i;
      break;
    }
  }
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (separator == std::string::npos) return drive ? path.substr(0, 2) : ".";
  // The root of a drive or of the current drive keeps its separator.
  if (separator == 0 || (drive && separator == 2)) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

FolderState CheckFolder(const std::string& directory) {
  // Folder permissions are too many ways to know ahead; a folder that exists
  // is tried, and a refusal is reported when the file is written.
  const DWORD attributes = GetFileAttributesA(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FolderState::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderState::kWritable
                                                 : FolderState::kNotWritable;
}

std::string ReplaceFileContents(const std::string& path, const std::string& contents) {
  std::string temp;
  const HANDLE file = CreateTemporary(path, &temp);
  if (file == INVALID_HANDLE_VALUE) return Why("creating a temporary file", GetLastError());
  DWORD error = 0;
  size_t done = 0;
  while (error == 0 && done < contents.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1 << 20));
    if (!WriteFile(file, contents.data() + done, chunk, &written, nullptr)) {
      error = GetLastError();
    }
    done += written;
  }
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error != 0) {
    DeleteFileA(temp.c_str());
    return Why("writing the temporary file", error);
  }
  // Write-through: the move is on disk when MoveFileEx returns.
  if (!MoveFileExA(temp.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileA(temp.c_str());
    return Why("moving the temporary file into place", error);
  }
  return "";
}

}  // namespace prncfg::host::files
