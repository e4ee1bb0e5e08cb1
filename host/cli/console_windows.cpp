// The console on Windows: closed standard handles left as they are, and
// Ctrl-C, Ctrl-Break and console close taken by a control handler, which the
// system runs on a thread of its own.
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <cstring>

#include "console.h"

namespace prncfg::cli {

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
