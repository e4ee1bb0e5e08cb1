// The connection over a byte stream: the read, write and discard rules that
// line_timing.h describes, the same for every connection kind and system.
#include "ports/line_timing.h"

namespace prncfg::host {
namespace {

using Status = ByteStream::Status;

std::string Milliseconds(ReplyWait::Clock::duration span) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
}

}  // namespace

LineConnection::LineConnection(std::unique_ptr<ByteStream> stream, std::string name,
                               const ConnectionOptions& options, Clock::duration quietGap)
    : stream_(std::move(stream)),
      name_(std::move(name)),
      options_(options),
      wait_(options.timeoutMs, quietGap) {}

void LineConnection::Trace(TraceDirection direction, const uint8_t* bytes, size_t count) const {
  if (options_.trace && count > 0) options_.trace(direction, bytes, count);
}

void LineConnection::Close(const std::string& reason) {
  stream_.reset();
  pendingFailure_.reset();
  failureReason_ = reason;
}

PortStatus LineConnection::Fail(const ByteStream::Result& result, const char* doing) {
  const std::string detail = result.error.empty() ? "" : " (" + result.error + ")";
  if (result.status == Status::kPeerClosed) {
    Close(std::string("The connection closed while ") + doing + " " + name_ + detail + ".");
  } else {
    failureReason_ = std::string("Failed while ") + doing + " " + name_ + detail + ".";
  }
  return PRNCFG_PORT_IO_ERROR;
}

PortStatus LineConnection::Read(uint8_t* buffer, uint32_t size, uint32_t* received) {
  *received = 0;
  if (!stream_) return PRNCFG_PORT_NOT_OPEN;
  if (pendingFailure_) {
    const ByteStream::Result failure = *pendingFailure_;
    pendingFailure_.reset();
    return Fail(failure, "reading from");
  }
  if (size == 0) return PRNCFG_PORT_OK;
  if (replyUnfinished_ && Clock::now() >= wait_.ExchangeDeadline()) {
    Close(name_ + " kept sending without finishing a reply for " +
          std::to_string(kExchangeTimeouts) + " times the timeout (" +
          Milliseconds(kExchangeTimeouts * wait_.Timeout()) +
          " ms) after the command; it does not answer like a printer, so the port was closed.");
    return PRNCFG_PORT_IO_ERROR;
  }

  // A stream may come back early with nothing (a timer that rounds down, a
  // spurious wake-up); the first byte is still waited for until the deadline.
  ByteStream::Result piece;
  do {
    piece = stream_->Read(buffer, size, wait_.Deadline());
  } while (piece.count == 0 && piece.status == Status::kOk && Clock::now() < wait_.Deadline());
  if (piece.count == 0) {
    return piece.status == Status::kOk ? PRNCFG_PORT_NO_DATA : Fail(piece, "reading from");
  }
  size_t count = std::min<size_t>(piece.count, size);
  const Clock::time_point collectUntil =
      std::min(Clock::now() + wait_.Timeout(), wait_.ExchangeDeadline());
  while (count < size && piece.status == Status::kOk && !piece.burstEnded &&
         buffer[count - 1] != 0x00) {
    const Clock::time_point now = Clock::now();
    if (now >= collectUntil) break;
    piece = stream_->Read(buffer + count, size - count,
                          std::min<Clock::time_point>(now + wait_.QuietGap(), collectUntil));
    count += std::min(piece.count, size - count);
    if (piece.count == 0) break;
  }
  if (piece.status != Status::kOk) pendingFailure_ = piece;
  Trace(TraceDirection::kReceived, buffer, count);
  replyUnfinished_ = buffer[count - 1] != 0x00;
  wait_.Restart();
  *received = static_cast<uint32_t>(count);
  return PRNCFG_PORT_OK;
}

PortStatus LineConnection::Write(const uint8_t* buffer, uint32_t size, uint32_t* written) {
  *written = 0;
  if (!stream_) return PRNCFG_PORT_NOT_OPEN;
  size_t done = 0;
  PortStatus status = PRNCFG_PORT_OK;
  // Every pass takes at least one byte or ends the loop.
  while (done < size) {
    const ByteStream::Result piece = stream_->Write(buffer + done, size - done);
    done += std::min<size_t>(piece.count, size - done);
    if (piece.status != Status::kOk) {
      status = Fail(piece, "writing to");
      break;
    }
    if (piece.count == 0) {
      status = PRNCFG_PORT_BUSY;
      break;
    }
  }
  Trace(TraceDirection::kSent, buffer, done);
  if (done > 0) {
    wait_.StartExchange();
    replyUnfinished_ = false;
  }
  *written = static_cast<uint32_t>(done);
  return status;
}

void LineConnection::DiscardInput() {
  if (!stream_) return;
  stream_->DropPendingInput();
  const Clock::time_point start = Clock::now();
  uint8_t scrap[512];
  for (;;) {
    const ByteStream::Result piece = stream_->Read(scrap, sizeof scrap, Clock::time_point::min());
    if (piece.status != Status::kOk) {
      // A peer that has gone closes the connection now; another failure is
      // left for the exchange's own read to meet.
      if (piece.status == Status::kPeerClosed) Fail(piece, "discarding stale input from");
      break;
    }
    if (piece.count == 0) break;
    if (Clock::now() - start >= wait_.Timeout()) {
      Close(name_ + " kept sending bytes for " + Milliseconds(Clock::now() - start) +
            " ms without a pause before the command could be sent; it does not behave like a "
            "printer waiting for a command, so the port was closed.");
      break;
    }
  }
  wait_.StartExchange();
  replyUnfinished_ = false;
}

}  // namespace prncfg::host
