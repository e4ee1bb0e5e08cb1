// Serving a virtual printer over a line: one loop for the bytes that arrive,
// the replies that fall due, the limits and the stop, over the system's
// ServedLine.
#include "sim/line_server.h"

#include <algorithm>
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

LineServer::End LineServer::Serve(ServedLine& line, const ServeLimits& limits) {
  using Clock = VirtualPrinter::Clock;
  using Io = ServedLine::Io;
  auto fail = [&](const char* what) {
    error_ = line.Error(what);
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
  // it is idle counts from then. A printer busy once it is in user setting
  // mode holds them from its first acknowledgement on.
  Clock::time_point holdUntil =
      Clock::now() + std::max(0, printer_.Faults().busyWrites) * kBusyPause;
  bool holdAfterEnter = printer_.Faults().busyWritesAfterEnter > 0;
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
      size_t written = 0;
      const Io io = line.Write(front.data() + frontDone, front.size() - frontDone, &written);
      if (io == Io::kWouldBlock) break;
      if (io == Io::kClosed) return End::kPeerClosed;
      if (io == Io::kFailed) return fail("writing a reply");
      frontDone += written;
      lastActive = std::max(Clock::now(), holdUntil);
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
    Clock::time_point wakeAt = Clock::time_point::max();
    if (queue.empty() && printer_.HasOutput()) wakeAt = printer_.NextDue();
    if (idle && limits.idleTimeoutMs > 0) wakeAt = lastActive + idleLimit;
    const bool holding = Clock::now() < holdUntil;
    if (holding) wakeAt = std::min(wakeAt, holdUntil);
    ServedLine::Ready ready;
    if (!line.Wait(!holding, !queue.empty(), wakeAt == Clock::time_point::max(), wakeAt, &ready)) {
      return fail("waiting for the line");
    }
    if (ready.stopped) {
      // Commands the host sent before the stop are still carried out, so a
      // write followed at once by a stop is not lost.
      size_t count = 0;
      while (line.Read(buffer, sizeof buffer, &count) == Io::kDone) printer_.Receive(buffer, count);
      ReportLog();
      return End::kStopped;
    }
    if (holding) {
      if (ready.hungUp) return End::kPeerClosed;
      continue;
    }
    if (ready.readable) {
      size_t count = 0;
      switch (line.Read(buffer, sizeof buffer, &count)) {
        case Io::kDone: {
          lastActive = Clock::now();
          const bool wasInUserMode = printer_.InUserMode();
          printer_.Receive(buffer, count);
          ReportLog();
          if (holdAfterEnter && !wasInUserMode && printer_.InUserMode()) {
            holdAfterEnter = false;
            holdUntil = lastActive + printer_.Faults().busyWritesAfterEnter * kBusyPause;
          }
          break;
        }
        case Io::kWouldBlock:
          break;
        case Io::kClosed:
          return End::kPeerClosed;  // end of file, a hung-up terminal or a reset connection
        case Io::kFailed:
          return fail("reading from the line");
      }
    }
  }
}

}  // namespace prncfg::host
