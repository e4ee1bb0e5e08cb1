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

LineServer::End LineServer::Serve(int lineFd, int stopFd) {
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
  size_t frontDone = 0;
  uint8_t buffer[4096];
  for (;;) {
    const Clock::time_point now = Clock::now();
    while (printer_.HasOutput() && printer_.NextDue() <= now) {
      std::vector<uint8_t> piece = printer_.TakeDue(now);
      if (piece.empty()) break;
      queue.push_back(std::move(piece));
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
      if (frontDone == front.size()) {
        queue.pop_front();
        frontDone = 0;
      }
    }

    timespec wait{};
    timespec* timeout = nullptr;
    if (queue.empty() && printer_.HasOutput()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::nanoseconds>(printer_.NextDue() - Clock::now());
      const int64_t ns = std::max<int64_t>(0, left.count());
      wait.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      wait.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      timeout = &wait;
    }
    pollfd fds[2] = {{lineFd, static_cast<short>(POLLIN | (queue.empty() ? 0 : POLLOUT)), 0},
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
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(lineFd, buffer, sizeof buffer);
      if (n > 0) {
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
