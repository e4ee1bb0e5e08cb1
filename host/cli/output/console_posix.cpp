// The console on POSIX: closed standard descriptors filled, SIGINT and
// SIGTERM blocked in every thread and taken by sigwait on a watcher thread,
// and the terminal known by isatty.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "cli/output/console.h"

namespace prncfg::cli {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

size_t TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void EraseLine(std::FILE* stream, size_t /*width*/) {
  // Carriage return, then erase the whole line.
  std::fputs("\r\x1b[2K", stream);
}

void ProtectStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Open for the other direction: every read of stdin and every write of
    // stdout or stderr fails with EBADF, as on the closed descriptor.
    const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

namespace console {
namespace {

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

void StartInterruptWatch() {
  // Blocked before the thread starts, so every thread inherits the mask: no
  // system call of a port is cut short by EINTR, and only sigwait sees them.
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals, &signal) == 0) OnInterrupt();
    }
  }).detach();
}

void WriteStderr(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void ExitAtOnce(int status) { ::_exit(status); }

}  // namespace console
}  // namespace prncfg::cli
