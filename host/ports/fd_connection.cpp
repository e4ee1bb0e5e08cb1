#include "fd_connection.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace prncfg::host {
namespace {

timespec ToTimespec(std::chrono::nanoseconds span) {
  const int64_t ns = std::max<int64_t>(0, span.count());
  timespec result{};
  result.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  result.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return result;
}

// Waits until fd is readable or `until` has passed; true when readable (or
// hung up, which the following read reports).
bool WaitReadable(int fd, ReplyWait::Clock::time_point until) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(until - ReplyWait::Clock::now());
    timespec timeout = ToTimespec(left);
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::ppoll(&entry, 1, &timeout, nullptr);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // let the read report the failure
  }
}

bool PeerGone(int error) {
  return error == EPIPE || error == ECONNRESET || error == EIO || error == ENXIO ||
         error == ENODEV || error == ENOTCONN || error == ESHUTDOWN;
}

}  // namespace

FdConnection::FdConnection(int fd, std::string name, const ConnectionOptions& options,
                           ReplyWait::Clock::duration quietGap)
    : fd_(fd), name_(std::move(name)), options_(options), wait_(options.timeoutMs, quietGap) {}

FdConnection::~FdConnection() { Close(); }

void FdConnection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FdConnection::Trace(TraceDirection direction, const uint8_t* bytes, size_t count) const {
  if (options_.trace && count > 0) options_.trace(direction, bytes, count);
}

ssize_t FdConnection::WriteSome(const uint8_t* data, size_t size) {
  return ::write(fd_, data, size);
}

PortStatus FdConnection::Read(uint8_t* buffer, uint32_t size, uint32_t* received) {
  *received = 0;
  if (fd_ < 0) return PRNCFG_PORT_NOT_OPEN;
  if (size == 0) return PRNCFG_PORT_OK;
  if (!WaitReadable(fd_, wait_.deadline())) return PRNCFG_PORT_NO_DATA;

  uint32_t count = 0;
  PortStatus failure = PRNCFG_PORT_OK;
  while (count < size) {
    const ssize_t n = ::read(fd_, buffer + count, size - count);
    if (n > 0) {
      count += static_cast<uint32_t>(n);
      if (count == size) break;
      // Go on while the line keeps delivering; stop once it has been quiet
      // for the gap.
      if (!WaitReadable(fd_, ReplyWait::Clock::now() + wait_.quietGap())) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Readable without data (a spurious wake-up, or data taken by a
      // discard): keep waiting, within the exchange's wait while nothing
      // has come yet.
      const auto until = count == 0 ? wait_.deadline() : ReplyWait::Clock::now() + wait_.quietGap();
      if (!WaitReadable(fd_, until)) break;
      continue;
    }
    // End of file or an error: the peer has gone or the device failed. Bytes
    // that came first are still delivered; the next read reports the loss.
    if (n == 0 || PeerGone(errno)) {
      if (count == 0) Close();
    }
    if (count == 0) failure = PRNCFG_PORT_FAILURE;
    break;
  }
  if (count == 0) return failure == PRNCFG_PORT_OK ? PRNCFG_PORT_NO_DATA : failure;
  Trace(TraceDirection::kReceived, buffer, count);
  wait_.Restart();
  *received = count;
  return PRNCFG_PORT_OK;
}

PortStatus FdConnection::Write(const uint8_t* buffer, uint32_t size, uint32_t* written) {
  *written = 0;
  if (fd_ < 0) return PRNCFG_PORT_NOT_OPEN;
  uint32_t done = 0;
  PortStatus status = PRNCFG_PORT_OK;
  while (done < size) {
    const ssize_t n = WriteSome(buffer + done, size - done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      status = PRNCFG_PORT_BUSY;  // the kernel's buffer is full
      break;
    }
    if (PeerGone(errno)) Close();
    status = PRNCFG_PORT_FAILURE;
    break;
  }
  Trace(TraceDirection::kSent, buffer, done);
  if (done > 0) wait_.Restart();
  *written = done;
  return status;
}

void FdConnection::DiscardInput() {
  if (fd_ < 0) return;
  FlushKernelInput();
  uint8_t scrap[512];
  for (;;) {
    const ssize_t n = ::read(fd_, scrap, sizeof scrap);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  wait_.Restart();
}

}  // namespace prncfg::host
