// Serving a virtual printer over a socket or a pseudo-terminal: one poll loop
// for the line, the replies that fall due and the stop descriptor.
#include "sim/line_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace prncfg::host {
namespace {

// The library's pause after a busy answer: a printer busy N times holds the
// line's bytes for N of them.
constexpr std::chrono::milliseconds kBusyPause{500};

}  // namespace

LineServer::LineServer(PersistentPrinter& printer, Sink log, Sink errors)
    : printer_(printer), log_(std::move(log)), errors_(std::move(errors)) {}

void LineServer::ReportLog() {
  if (log_) {
    for (const std::string& entry : printer_.Log()) log_(entry);
  }
  // A save that keeps failing is reported once, not after every set command.
  if (errors_ && printer_.SaveError() != lastSaveError_ && !printer_.SaveError().empty()) {
    errors_(printer_.SaveError());
  }
  lastSaveError_ = printer_.SaveError();
  printer_.ClearLog();
}

LineServer::End LineServer::Serve(int lineFd, int stopFd, const ServeLimits& limits) {
  using Clock = VirtualPrinter::Clock;
  const int flags = ::fcntl(lineFd, F_GETFL);
  if (flags >= 0) ::fcntl(lineFd, F_SETFL, flags | O_NONBLOCK);
  struct stat info {};
  const bool isSocket = ::fstat(lineFd, &info) == 0 && S_ISSOCK(info.st_mode);
  auto fail = [&](const char* what) {
    error_ = std::string(what) + ": " + std::strerror(errno);
    return End::kFailed;
  };

  // Pieces of a chunked reply are written one write apiece, so that they leave
  // as separate segments or bursts.
  std::deque<std::vector<uint8_t>> queue;
  size_t queued = 0;  // bytes in queue
  size_t frontDone = 0;
  uint8_t buffer[4096];
  const auto idleLimit = std::chrono::milliseconds(limits.idleTimeoutMs);
  // A line has no busy answer; a busy printer leaves the bytes sent to it
  // where they are, in the line's buffer, until it can take them. The time
  // it is idle counts from then.
  const Clock::time_point holdUntil =
      Clock::now() + std::max(0, printer_.Faults().busyWrites) * kBusyPause;
  Clock::time_point lastActive = holdUntil;
  for (;;) {
    const Clock::time_point now = Clock::now();
    while (printer_.HasOutput() && printer_.NextDue() <= now) {
      std::vector<uint8_t> piece = printer_.TakeDue(now);
      if (piece.empty()) break;
      queued += piece.size();
      queue.push_back(std::move(piece));
    }
    if (queued - frontDone + printer_.PendingBytes() > limits.maxUnsentBytes) {
      printer_.ResetLine();
      error_ = "dropped a client that left more than " + std::to_string(limits.maxUnsentBytes) +
               " bytes of replies unread";
      return End::kDropped;
    }
    while (!queue.empty()) {
      const std::vector<uint8_t>& front = queue.front();
      const ssize_t n =
          isSocket
              ? ::send(lineFd, front.data() + frontDone, front.size() - frontDone, MSG_NOSIGNAL)
              : ::write(lineFd, front.data() + frontDone, front.size() - frontDone);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        if (errno == EPIPE || errno == ECONNRESET || errno == EIO) return End::kPeerClosed;
        return fail("writing a reply");
      }
      frontDone += static_cast<size_t>(n);
      lastActive = Clock::now();
      if (frontDone == front.size()) {
        queued -= front.size();
        queue.pop_front();
        frontDone = 0;
      }
    }

    // The wait ends when the next reply falls due or the peer has been idle
    // for its limit, whichever comes first.
    const bool idle = queue.empty() && !printer_.HasOutput();
    if (idle && limits.idleTimeoutMs > 0 && Clock::now() - lastActive >= idleLimit) {
      error_ = "dropped a client that was idle for " + std::to_string(limits.idleTimeoutMs) + " ms";
      return End::kDropped;
    }
    timespec wait{};
    timespec* timeout = nullptr;
    Clock::time_point wakeAt = Clock::time_point::max();
    if (queue.empty() && printer_.HasOutput()) wakeAt = printer_.NextDue();
    if (idle && limits.idleTimeoutMs > 0) wakeAt = lastActive + idleLimit;
    const bool holding = Clock::now() < holdUntil;
    if (holding) wakeAt = std::min(wakeAt, holdUntil);
    if (wakeAt != Clock::time_point::max()) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(wakeAt - Clock::now());
      const int64_t ns = std::max<int64_t>(0, left.count());
      wait.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      wait.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      timeout = &wait;
    }
    pollfd fds[2] = {
        {lineFd, static_cast<short>((holding ? 0 : POLLIN) | (queue.empty() ? 0 : POLLOUT)), 0},
        {stopFd, POLLIN, 0}};
    const int ready = ::ppoll(fds, stopFd >= 0 ? 2 : 1, timeout, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail("waiting for the line");
    }
    if (stopFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      // Commands the host sent before the stop are still carried out, so a
      // write followed at once by a stop is not lost.
      for (;;) {
        const ssize_t n = ::read(lineFd, buffer, sizeof buffer);
        if (n > 0) {
          printer_.Receive(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else {
          break;
        }
      }
      ReportLog();
      return End::kStopped;
    }
    if (fds[0].revents & POLLNVAL) {
      errno = EBADF;
      return fail("waiting for the line");
    }
    if (holding) {
      if (fds[0].revents & (POLLHUP | POLLERR)) return End::kPeerClosed;
      continue;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(lineFd, buffer, sizeof buffer);
      if (n > 0) {
        lastActive = Clock::now();
        printer_.Receive(buffer, static_cast<size_t>(n));
        ReportLog();
      } else if (n == 0) {
        return End::kPeerClosed;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (fds[0].revents & POLLHUP) return End::kPeerClosed;
      } else if (errno == EIO || errno == ECONNRESET) {
        return End::kPeerClosed;  // a hung-up terminal or a reset connection
      } else if (errno != EINTR) {
        return fail("reading from the line");
      }
    }
  }
}

}  // namespace prncfg::host
