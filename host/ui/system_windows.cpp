// The screen's system calls on Windows: BCryptGenRandom (MinGW's
// std::random_device is not a cryptographic source on every version) and
// ShellExecute.
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ui/system_access.h"

namespace prncfg::ui {

bool FillRandom(uint8_t* bytes, size_t count, std::string& reason) {
  const NTSTATUS status =
      BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status >= 0) return true;
  reason = "BCryptGenRandom failed with status " + std::to_string(static_cast<long>(status));
  return false;
}

bool MakePrivateFolder(const std::filesystem::path& path, std::string& reason) {
  if (CreateDirectoryW(path.wstring().c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  reason = error == ERROR_ALREADY_EXISTS ? "it exists"
                                         : "CreateDirectory failed with error " +
                                               std::to_string(static_cast<unsigned long>(error));
  return false;
}

void WriteStdoutLinesAsLf() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

// Winsock's sockets are no C runtime descriptors: no such limit applies.
size_t DescriptorLimit() { return SIZE_MAX; }

bool HasDesktop() { return true; }

// Another user cannot read this user's processes' command lines on Windows,
// so the address is handed over as it is.
bool OpenInBrowser(const std::string& url, const std::filesystem::path&) {
  // The address is ASCII: the host, the port and a hex token.
  const std::wstring wide(url.begin(), url.end());
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace prncfg::ui
