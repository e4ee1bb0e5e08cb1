// The terminal the utility draws its progress bar on, one implementation per
// system (posix/console.cpp, windows/console.cpp): every system call the
// utility makes outside its ports and files goes through here.
#pragma once

#include <cstddef>
#include <cstdio>

namespace prncfg::cli {

// True when `stream` (stdout or stderr) is a terminal or a console window, not
// a file, a pipe or a device such as NUL.
bool IsTerminal(std::FILE* stream);

// Erases the line of `width` characters that ends at the cursor and puts the
// cursor at its start, leaving the terminal as it was.
void EraseLine(std::FILE* stream, size_t width);

}  // namespace prncfg::cli
