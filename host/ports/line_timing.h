// How long a port read waits, shared by every connection kind.
//
// The library collects one reply with up to 16 reads and no pause between
// them: a read that returns PRNCFG_PORT_NO_DATA with no bytes is followed by
// another while nothing has arrived, and ends the reply once something has;
// a read that returns bytes with status 0 and no NUL at the end is followed by
// another. So the waiting is measured per exchange, not per read: every write,
// every discard of stale input and every delivery of bytes starts a new wait
// of timeoutMs. A read waits for its first byte only until that wait runs out
// and returns PRNCFG_PORT_NO_DATA at once after it has run out. A silent
// printer is therefore reported after about timeoutMs in all: the first empty
// read takes the whole wait, the other fifteen return immediately.
//
// Once a byte has come, a read goes on collecting until the line has been
// quiet for the quiet gap or the block is full, so that a reply paced at line
// speed arrives in a few reads, not one per byte.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace prncfg::host {

class ReplyWait {
 public:
  using Clock = std::chrono::steady_clock;

  ReplyWait(int timeoutMs, Clock::duration quietGap)
      : timeout_(std::chrono::milliseconds(std::max(0, timeoutMs))), quietGap_(quietGap) {
    Restart();
  }

  // A write, a discard or delivered bytes: the printer has a whole timeout
  // again to say something.
  void Restart() { deadline_ = Clock::now() + timeout_; }

  // When the wait for the first byte of a read ends.
  Clock::time_point deadline() const { return deadline_; }
  Clock::duration quietGap() const { return quietGap_; }

 private:
  Clock::duration timeout_;
  Clock::duration quietGap_;
  Clock::time_point deadline_;
};

// One character on an asynchronous line: start bit, eight data bits, stop bit.
inline std::chrono::nanoseconds CharacterTime(uint32_t baud) {
  return std::chrono::nanoseconds(baud > 0 ? 10'000'000'000LL / baud : 0);
}

// The quiet gap of a line at `baud`: one and a half character times. Bytes
// paced at line speed arrive one character time apart, so half a character of
// silence beyond that means the sender has paused; a sender that is merely
// late splits a reply into one more read, which costs nothing. Every reply
// pays the gap once, so it is kept short: at 9600 baud it is 1.6 ms against
// the 11.5 ms of a switch reply. It is never below a millisecond, which
// covers the scheduling jitter of the sending side on fast lines.
inline std::chrono::nanoseconds QuietGapAt(uint32_t baud) {
  return std::max<std::chrono::nanoseconds>(3 * CharacterTime(baud) / 2,
                                            std::chrono::milliseconds(1));
}

// Sockets and USB deliver a reply in one or a few bursts; a short fixed gap
// joins the bursts of one reply.
constexpr std::chrono::milliseconds kPacketQuietGap{2};

}  // namespace prncfg::host
