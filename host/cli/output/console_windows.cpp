// The console on Windows: closed standard handles left as they are, Ctrl-C,
// Ctrl-Break and console close taken by a control handler, which the system
// runs on a thread of its own, and the console window known by its mode
// (_isatty also says yes for NUL).
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "cli/output/console.h"

namespace prncfg::cli {
namespace {

HANDLE HandleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Asks the console to take control sequences; false when it cannot (before
// Windows 10).
bool TakesControlSequences(HANDLE console) {
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  DWORD mode = 0;
  const HANDLE console = HandleOf(stream);
  if (!GetConsoleMode(console, &mode)) return false;
  TakesControlSequences(console);
  return true;
}

size_t TerminalColumns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(HandleOf(stream), &info)) return 0;
  return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

void EraseLine(std::FILE* stream, size_t width) {
  if (TakesControlSequences(HandleOf(stream))) {
    std::fputs("\r\x1b[2K", stream);
    return;
  }
  std::fputs(("\r" + std::string(width, ' ') + "\r").c_str(), stream);
}

// A standard handle that is missing is never reused for a file here, and a
// write to it fails by itself.
void ProtectStandardStreams() {}

namespace console {
namespace {

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      OnInterrupt();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void StartInterruptWatch() { SetConsoleCtrlHandler(OnControl, TRUE); }

void WriteStderr(const char* text) { _write(2, text, static_cast<unsigned>(std::strlen(text))); }

void ExitAtOnce(int status) { _exit(status); }

}  // namespace console
}  // namespace prncfg::cli
