// The console on Windows: a stream is a console when the console accepts its
// handle (_isatty also says yes for NUL). Consoles that understand control
// sequences erase a line with one; older ones are overwritten with spaces.
#include "console.h"

#include <io.h>
#include <windows.h>

#include <string>

namespace prncfg::cli {
namespace {

HANDLE HandleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Asks the console to take control sequences; false when it cannot.
bool EnableControlSequences(HANDLE console) {
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

void EraseLine(std::FILE* stream, size_t width) {
  if (EnableControlSequences(HandleOf(stream))) {
    std::fputs("\r\x1b[2K", stream);
    return;
  }
  std::fputs(("\r" + std::string(width, ' ') + "\r").c_str(), stream);
}

}  // namespace prncfg::cli
