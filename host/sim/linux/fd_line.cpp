// The POSIX served line: non-blocking reads and writes, ppoll for the waits.
#include "sim/linux/fd_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "sim/line_server.h"

namespace prncfg::host {

FdLine::FdLine(int lineFd, int stopFd) : lineFd_(lineFd), stopFd_(stopFd) {
  const int flags = ::fcntl(lineFd, F_GETFL);
  if (flags >= 0) ::fcntl(lineFd, F_SETFL, flags | O_NONBLOCK);
  struct stat info {};
  isSocket_ = ::fstat(lineFd, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool FdLine::Wait(bool wantRead, bool wantWrite, bool forever, Clock::time_point until,
                  Ready* ready) {
  timespec wait{};
  if (!forever) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
    const int64_t ns = std::max<int64_t>(0, left.count());
    wait.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    wait.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  }
  pollfd fds[2] = {
      {lineFd_, static_cast<short>((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)), 0},
      {stopFd_, POLLIN, 0}};
  *ready = Ready{};
  const int count = ::ppoll(fds, stopFd_ >= 0 ? 2 : 1, forever ? nullptr : &wait, nullptr);
  if (count < 0) {
    if (errno == EINTR) return true;
    error_ = errno;
    return false;
  }
  if (fds[0].revents & POLLNVAL) {
    error_ = EBADF;
    return false;
  }
  ready->stopped = stopFd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  ready->readable = wantRead && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  ready->hungUp = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
  ready->writable = (fds[0].revents & POLLOUT) != 0;
  hungUp_ = (fds[0].revents & POLLHUP) != 0;
  return true;
}

ServedLine::Io FdLine::Read(uint8_t* buffer, size_t size, size_t* count) {
  *count = 0;
  for (;;) {
    const ssize_t n = ::read(lineFd_, buffer, size);
    if (n > 0) {
      *count = static_cast<size_t>(n);
      return Io::kDone;
    }
    if (n == 0) return Io::kClosed;
    if (errno == EINTR) continue;
    // A pty whose other side closed answers "would block" with a hang-up.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return hungUp_ ? Io::kClosed : Io::kWouldBlock;
    if (errno == EIO || errno == ECONNRESET) return Io::kClosed;
    error_ = errno;
    return Io::kFailed;
  }
}

ServedLine::Io FdLine::Write(const uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  for (;;) {
    const ssize_t n =
        isSocket_ ? ::send(lineFd_, data, size, MSG_NOSIGNAL) : ::write(lineFd_, data, size);
    if (n >= 0) {
      *count = static_cast<size_t>(n);
      return Io::kDone;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Io::kWouldBlock;
    if (errno == EPIPE || errno == ECONNRESET || errno == EIO) return Io::kClosed;
    error_ = errno;
    return Io::kFailed;
  }
}

LineServer::End LineServer::Serve(int lineFd, int stopFd, const ServeLimits& limits) {
  FdLine line(lineFd, stopFd);
  return Serve(line, limits);
}

std::string FdLine::Error(const char* what) const {
  return std::string(what) + ": " + std::strerror(error_);
}

}  // namespace prncfg::host
