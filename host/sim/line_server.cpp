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

// What one Serve keeps between its turns: the replies taken from the printer
// and not yet written, and the holds of a busy printer.
struct LineServer::Pending {
  // Pieces of a chunked reply are written one write apiece, so that they
  // leave as separate segments or bursts.
  std::deque<std::vector<uint8_t>> queue;
  size_t queued = 0;  // bytes in queue
  size_t frontDone = 0;
  // A line has no busy answer; a busy printer leaves the bytes sent to it
  // where they are, in the line's buffer, until it can take them. The time
  // it is idle counts from then. A printer busy once it is in user setting
  // mode holds them from its first acknowledgement on.
  Clock::time_point holdUntil;
  bool holdAfterEnter = false;
  Clock::time_point lastActive;
  uint8_t buffer[4096];
};

bool LineServer::QueueDueReplies(Pending& pending, const ServeLimits& limits) {
  const Clock::time_point now = Clock::now();
  while (printer_.HasOutput() && printer_.NextDue() <= now) {
    std::vector<uint8_t> piece = printer_.TakeDue(now);
    if (piece.empty()) break;
    pending.queued += piece.size();
    pending.queue.push_back(std::move(piece));
  }
  if (pending.queued - pending.frontDone + printer_.PendingBytes() > limits.maxUnsentBytes) {
    printer_.ResetLine();
    error_ = "dropped a client that left more than " + std::to_string(limits.maxUnsentBytes) +
             " bytes of replies unread";
    return false;
  }
  return true;
}

std::optional<LineServer::End> LineServer::FlushReplies(ServedLine& line, Pending& pending) {
  using Io = ServedLine::Io;
  while (!pending.queue.empty()) {
    const std::vector<uint8_t>& front = pending.queue.front();
    size_t written = 0;
    const Io io =
        line.Write(front.data() + pending.frontDone, front.size() - pending.frontDone, &written);
    if (io == Io::kWouldBlock) break;
    if (io == Io::kClosed) return End::kPeerClosed;
    if (io == Io::kFailed) return Failed(line, "writing a reply");
    pending.frontDone += written;
    pending.lastActive = std::max(Clock::now(), pending.holdUntil);
    if (pending.frontDone == front.size()) {
      pending.queued -= front.size();
      pending.queue.pop_front();
      pending.frontDone = 0;
    }
  }
  return std::nullopt;
}

std::optional<LineServer::End> LineServer::ReadRequests(ServedLine& line, Pending& pending) {
  using Io = ServedLine::Io;
  size_t count = 0;
  switch (line.Read(pending.buffer, sizeof pending.buffer, &count)) {
    case Io::kDone: {
      pending.lastActive = Clock::now();
      const bool wasInUserMode = printer_.InUserMode();
      printer_.Receive(pending.buffer, count);
      ReportLog();
      if (pending.holdAfterEnter && !wasInUserMode && printer_.InUserMode()) {
        pending.holdAfterEnter = false;
        pending.holdUntil =
            pending.lastActive + printer_.Faults().busyWritesAfterEnter * kBusyPause;
      }
      return std::nullopt;
    }
    case Io::kWouldBlock:
      return std::nullopt;
    case Io::kClosed:
      return End::kPeerClosed;  // end of file, a hung-up terminal or a reset connection
    case Io::kFailed:
      break;
  }
  return Failed(line, "reading from the line");
}

LineServer::End LineServer::Failed(ServedLine& line, const char* what) {
  error_ = line.Error(what);
  return End::kFailed;
}

LineServer::End LineServer::Serve(ServedLine& line, const ServeLimits& limits) {
  using Io = ServedLine::Io;
  Pending pending;
  const auto idleLimit = std::chrono::milliseconds(limits.idleTimeoutMs);
  pending.holdUntil = Clock::now() + std::max(0, printer_.Faults().busyWrites) * kBusyPause;
  pending.holdAfterEnter = printer_.Faults().busyWritesAfterEnter > 0;
  pending.lastActive = pending.holdUntil;
  for (;;) {
    if (!QueueDueReplies(pending, limits)) return End::kDropped;
    if (const auto end = FlushReplies(line, pending)) return *end;

    // The wait ends when the next reply falls due or the peer has been idle
    // for its limit, whichever comes first.
    const bool idle = pending.queue.empty() && !printer_.HasOutput();
    if (idle && limits.idleTimeoutMs > 0 && Clock::now() - pending.lastActive >= idleLimit) {
      error_ = "dropped a client that was idle for " + std::to_string(limits.idleTimeoutMs) + " ms";
      return End::kDropped;
    }
    Clock::time_point wakeAt = Clock::time_point::max();
    if (pending.queue.empty() && printer_.HasOutput()) wakeAt = printer_.NextDue();
    if (idle && limits.idleTimeoutMs > 0) wakeAt = pending.lastActive + idleLimit;
    const bool holding = Clock::now() < pending.holdUntil;
    if (holding) wakeAt = std::min(wakeAt, pending.holdUntil);
    ServedLine::Ready ready;
    if (!line.Wait(!holding, !pending.queue.empty(), wakeAt == Clock::time_point::max(), wakeAt,
                   &ready)) {
      return Failed(line, "waiting for the line");
    }
    if (ready.stopped) {
      // Commands the host sent before the stop are still carried out, so a
      // write followed at once by a stop is not lost.
      size_t count = 0;
      while (line.Read(pending.buffer, sizeof pending.buffer, &count) == Io::kDone) {
        printer_.Receive(pending.buffer, count);
      }
      ReportLog();
      return End::kStopped;
    }
    if (holding) {
      if (ready.hungUp) return End::kPeerClosed;
      continue;
    }
    if (ready.readable) {
      if (const auto end = ReadRequests(line, pending)) return *end;
    }
  }
}

}  // namespace prncfg::host
