// Serving a virtual printer over a socket or a pseudo-terminal: one poll loop
// for the line, the replies that fall due and the stop descriptor.
#include "sim/line_server.h"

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

LineServer::End LineServer::Serve(ServedLine& line) {
  using Clock = VirtualPrinter::Clock;
  using Io = ServedLine::Io;
  auto fail = [&](const char* what) {
    error_ = line.Error(what);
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
      size_t written = 0;
      const Io io = line.Write(front.data() + frontDone, front.size() - frontDone, &written);
      if (io == Io::kWouldBlock) break;
      if (io == Io::kClosed) return End::kPeerClosed;
      if (io == Io::kFailed) return fail("writing a reply");
      frontDone += written;
      if (frontDone == front.size()) {
        queue.pop_front();
        frontDone = 0;
      }
    }

    const bool waitForDue = queue.empty() && printer_.HasOutput();
    ServedLine::Ready ready;
    if (!line.Wait(!queue.empty(), !waitForDue, waitForDue ? printer_.NextDue() : Clock::now(),
                   &ready)) {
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
    if (ready.readable) {
      size_t count = 0;
      switch (line.Read(buffer, sizeof buffer, &count)) {
        case Io::kDone:
          printer_.Receive(buffer, count);
          ReportLog();
          break;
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
