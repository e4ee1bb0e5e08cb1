// The POSIX byte stream over a non-blocking descriptor: reads that wait with
// ppoll until a given time, writes that take what the kernel takes.
#include "ports/linux/fd_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace prncfg::host {
namespace {

timespec Until(ByteStream::Clock::time_point until) {
  const auto left =
      std::chrono::duration_cast<std::chrono::nanoseconds>(until - ByteStream::Clock::now());
  const int64_t ns = std::max<int64_t>(0, left.count());
  timespec result{};
  result.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  result.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return result;
}

// Errors after which the descriptor will never carry bytes again: the peer
// hung up, or the device (a USB adapter, a pty's other side) went away.
bool PeerGone(int error) {
  return error == EPIPE || error == ECONNRESET || error == EIO || error == ENXIO ||
         error == ENODEV || error == ENOTCONN || error == ESHUTDOWN;
}

ByteStream::Result Failure(int error) {
  ByteStream::Result result;
  result.status = PeerGone(error) ? ByteStream::Status::kPeerClosed : ByteStream::Status::kFailed;
  result.error = ErrnoText(error);
  return result;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

std::string ErrnoText(int error) { return std::strerror(error); }

FdStream::~FdStream() { ::close(fd_); }

ByteStream::Result FdStream::Read(uint8_t* buffer, size_t size, Clock::time_point until) {
  // Each pass reads once and, when nothing was there, waits once; the wait
  // ends at `until`, after which one last read is tried.
  bool woken = false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n > 0) {
      Result result;
      result.count = static_cast<size_t>(n);
      return result;
    }
    // A raw terminal with no byte waiting reads 0 (its minimum count is 0),
    // and so does one that has been hung up; the difference is that poll
    // calls the hung-up one ready (POLLHUP). So a read of 0 after poll said
    // there was something is the end of the line, and waiting again would
    // only spin.
    if (n == 0 && (kind_ != FdKind::kTerminal || woken)) {
      Result result;
      result.status = Status::kPeerClosed;
      result.error = kind_ == FdKind::kTerminal ? "the line was hung up" : "";
      return result;
    }
    if (n < 0 && !WouldBlock(errno)) return Failure(errno);
    if (Clock::now() >= until) return {};
    timespec timeout = Until(until);
    pollfd entry{fd_, POLLIN, 0};
    const int ready = ::ppoll(&entry, 1, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) return Failure(errno);
    if (ready > 0 && (entry.revents & POLLNVAL)) return Failure(EBADF);
    woken = ready > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
}

ByteStream::Result FdStream::Write(const uint8_t* data, size_t size) {
  const ssize_t n =
      kind_ == FdKind::kSocket ? ::send(fd_, data, size, MSG_NOSIGNAL) : ::write(fd_, data, size);
  if (n < 0 && !WouldBlock(errno)) return Failure(errno);
  Result result;
  result.count = n > 0 ? static_cast<size_t>(n) : 0;
  return result;
}

ConnectionError::Cause OpenFailureCause(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return ConnectionError::Cause::kNotFound;
    case EBUSY:
    case ECONNREFUSED:
      return ConnectionError::Cause::kRefused;
    case EACCES:
    case EPERM:
      return ConnectionError::Cause::kPermission;
    default:
      return ConnectionError::Cause::kOther;
  }
}

}  // namespace prncfg::host
