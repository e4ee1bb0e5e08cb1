// The terminal on POSIX: isatty, and the erase-line control sequence.
#include "console.h"

#include <unistd.h>

namespace prncfg::cli {

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void EraseLine(std::FILE* stream, size_t /*width*/) {
  // Carriage return, then erase the whole line.
  std::fputs("\r\x1b[2K", stream);
}

}  // namespace prncfg::cli
