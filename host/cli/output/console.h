// The utility's contact with its console: standard streams found closed at
// start, interrupts (SIGINT, SIGTERM, Ctrl-C) held while the library works,
// and the terminal that the progress bar is drawn on.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>

namespace prncfg::cli {

// True when `stream` (stdout or stderr) is a terminal or a console window, not
// a file, a pipe or a device such as NUL. A Windows console is asked to take
// control sequences here, as the bar's erasing uses them.
bool IsTerminal(std::FILE* stream);

// The terminal's width in columns, 0 when unknown.
size_t TerminalColumns(std::FILE* stream);

// Erases the line of `width` characters that ends at the cursor and puts the
// cursor at its start, leaving the terminal as it was.
void EraseLine(std::FILE* stream, size_t width);

// Gives a closed stdin, stdout or stderr a descriptor on which every transfer
// fails, so that no file or device opened later takes its number (a printer
// port on descriptor 1 would receive the table) and output to it is reported
// as failed rather than lost.
void ProtectStandardStreams();

// Starts watching for interrupts; call once, before the command starts any
// thread (threads inherit the signal mask). Outside a HeldInterrupts an
// interrupt ends the utility at once with status 130, as it would without
// the watch: nothing is half done on the printer then.
void WatchInterrupts();

// While one lives, an interrupt is held: the first is remembered and noted on
// stderr, and the library call runs to its end (the printer leaves user
// setting mode); a second one ends the utility at once with status 130 and
// `secondWarning` on stderr. The owner asks InterruptHeld() afterwards.
class HeldInterrupts {
 public:
  // `eraseLine`: a progress bar may be on stderr's line and goes first.
  HeldInterrupts(const char* secondWarning, bool eraseLine);
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;
};

// True once an interrupt has been held; it stays true.
bool InterruptHeld();

// For a program that serves until told to stop (prncfg ui): from now on the
// first interrupt calls `stop` (on the watcher's thread) instead of ending
// the utility, and the operation under way runs to its end, every library
// call of it. A second interrupt ends the utility at once with status 130.
void StopOnInterrupt(std::function<void()> stop);

namespace console {

// The portable rule above, called by a backend for every interrupt, from a
// thread of its own.
void OnInterrupt();

// The backend's part: started by WatchInterrupts, it calls OnInterrupt for
// each interrupt from then on.
void StartInterruptWatch();
// Async-signal-safe writes and exit for the watcher's thread.
void WriteStderr(const char* text);
[[noreturn]] void ExitAtOnce(int status);

}  // namespace console
}  // namespace prncfg::cli
