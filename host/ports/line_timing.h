// How long a port waits, and the connection that applies it to any byte
// stream: written once for every connection kind and every system.
//
// The library collects one reply with up to 16 reads and no pause between
// them: a read that returns PRNCFG_PORT_NO_DATA with no bytes is followed by
// another while nothing has arrived, and ends the reply once something has;
// a read that returns bytes with status 0 ends the reply when its last byte
// is NUL and is followed by another otherwise. So the waiting is measured per
// exchange, not per read: every write, every discard of stale input and every
// delivery of bytes starts a new wait of timeoutMs. A read waits for its first
// byte only until that wait runs out and returns PRNCFG_PORT_NO_DATA at once
// after it has run out. A silent printer is therefore reported after about
// timeoutMs in all: the first empty read takes the whole wait, the other
// fifteen return immediately.
//
// Once a byte has come, a read goes on collecting until
//   - the bytes it holds end in NUL: that is how every reply of the printer
//     ends, so the read returns at once instead of paying a quiet gap per
//     reply;
//   - the line has been quiet for the quiet gap, so that a reply paced at
//     line speed arrives in a few reads, not one per byte;
//   - the block is full, or one timeout has passed since the first byte (a
//     device that never pauses cannot hold a read).
//
// Every exchange also has one deadline that deliveries do not move:
// kExchangeTimeouts timeouts after the command was written (or the stale
// input discarded). A silent printer has used up its wait long before it, and
// a real reply (a few dozen bytes) has arrived; a peer that sends a byte just
// inside every quiet gap without ever ending a reply does not hold the reads
// beyond it: the read that finds it passed with a reply still unfinished
// closes the connection with a reason that says so.
//
// Before an exchange the stale input is discarded: the driver's buffer is
// emptied and what is readable at once is read and dropped. A device that is
// still sending after one timeout of that is given up on: the connection is
// closed with a reason, so the exchange fails within about timeoutMs.
//
// Writes never wait for the device: what it does not take at once is
// PRNCFG_PORT_BUSY with the count it took. A peer that hangs up closes the
// connection; bytes that came before are still delivered, and the next call
// reports the loss.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ports/byte_stream.h"
#include "ports/connection.h"

namespace prncfg::host {

// How many timeouts one exchange may take from its command to the end of its
// reply.
constexpr int kExchangeTimeouts = 2;

class ReplyWait {
 public:
  using Clock = std::chrono::steady_clock;

  ReplyWait(int timeoutMs, Clock::duration quietGap)
      : timeout_(std::chrono::milliseconds(std::max(0, timeoutMs))), quietGap_(quietGap) {
    StartExchange();
  }

  // A write, a discard or delivered bytes: the printer has a whole timeout
  // again to say something, but never beyond the exchange's deadline.
  void Restart() { deadline_ = std::min(Clock::now() + timeout_, exchangeDeadline_); }

  // A write or a discard: a new exchange, with its own deadline.
  void StartExchange() {
    exchangeDeadline_ = Clock::now() + kExchangeTimeouts * timeout_;
    Restart();
  }

  // When the wait for the first byte of a read ends.
  Clock::time_point Deadline() const { return deadline_; }
  // When the whole exchange ends, however its bytes are spaced.
  Clock::time_point ExchangeDeadline() const { return exchangeDeadline_; }
  Clock::duration Timeout() const { return timeout_; }
  Clock::duration QuietGap() const { return quietGap_; }

 private:
  Clock::duration timeout_;
  Clock::duration quietGap_;
  Clock::time_point deadline_;
  Clock::time_point exchangeDeadline_ = Clock::time_point::max();
};

// One character on an asynchronous line: start bit, eight data bits, stop bit.
inline std::chrono::nanoseconds CharacterTime(uint32_t baud) {
  return std::chrono::nanoseconds(baud > 0 ? 10'000'000'000LL / baud : 0);
}

// The quiet gap of a line at `baud`: one and a half character times. Bytes
// paced at line speed arrive one character time apart, so half a character of
// silence beyond that means the sender has paused; a sender that is merely
// late splits a reply into one more read, which costs nothing. A reply that
// ends in NUL does not wait for it; one that does not (garbled, or cut short)
// pays it once. It is never below a millisecond, which covers the scheduling
// jitter of the sending side on fast lines.
inline std::chrono::nanoseconds QuietGapAt(uint32_t baud) {
  return std::max<std::chrono::nanoseconds>(3 * CharacterTime(baud) / 2,
                                            std::chrono::milliseconds(1));
}

// Sockets and USB deliver a reply in one or a few bursts; a short fixed gap
// joins the bursts of one reply.
constexpr std::chrono::milliseconds kPacketQuietGap{2};

// A connection over a byte stream with the timing above. `name` names the
// device in failure reasons.
class LineConnection : public Connection {
 public:
  using Clock = ReplyWait::Clock;

  LineConnection(std::unique_ptr<ByteStream> stream, std::string name,
                 const ConnectionOptions& options, Clock::duration quietGap);

  PortStatus Read(uint8_t* buffer, uint32_t size, uint32_t* received) override;
  PortStatus Write(const uint8_t* buffer, uint32_t size, uint32_t* written) override;
  bool IsOpen() const override { return stream_ != nullptr; }
  void DiscardInput() override;
  std::string FailureReason() const override { return failureReason_; }

  const std::string& Name() const { return name_; }

 private:
  // Takes a failed stream result: the reason is kept, and a peer that has
  // gone closes the connection.
  PortStatus Fail(const ByteStream::Result& result, const char* doing);
  void Close(const std::string& reason);
  void Trace(TraceDirection direction, const uint8_t* bytes, size_t count) const;

  std::unique_ptr<ByteStream> stream_;
  std::string name_;
  ConnectionOptions options_;
  ReplyWait wait_;
  std::string failureReason_;
  // A failure met after bytes had come: those are delivered first, and the
  // next read reports it.
  std::optional<ByteStream::Result> pendingFailure_;
  // Bytes have come in this exchange and the last of them did not end a
  // reply.
  bool replyUnfinished_ = false;
};

}  // namespace prncfg::host
