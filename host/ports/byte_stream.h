// The byte stream under a connection: what a backend (linux/, windows/, the
// virtual printer) does for it. A stream moves bytes and waits for them when
// told until when; how long to wait is decided above it, in line_timing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace prncfg::host {

class ByteStream {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Status {
    kOk,
    kPeerClosed,  // the other side hung up or the device went away: the stream is done
    kFailed,      // the call failed; the stream may still work
  };

  struct Result {
    size_t count = 0;  // bytes read or written
    Status status = Status::kOk;
    // Only a stream that knows its sender (the virtual printer) sets this:
    // the sender pauses after these bytes, so there is nothing to wait for.
    bool burstEnded = false;
    std::string error;  // the system's words, when status is not kOk
  };

  virtual ~ByteStream() = default;

  // Returns the bytes that have arrived, at most `size`. While none has, waits
  // until one arrives or `until` has passed; a time already past means no
  // waiting at all. A count of 0 with kOk means nothing came in time. Never
  // waits beyond `until`, whatever the device does.
  virtual Result Read(uint8_t* buffer, size_t size, Clock::time_point until) = 0;

  // Writes as many leading bytes as the device takes without holding the
  // caller; a count of 0 with kOk means its buffer is full for now.
  virtual Result Write(const uint8_t* data, size_t size) = 0;

  // Drops what the driver has received but nobody has read yet (a serial
  // port's input buffer). Streams without such a buffer do nothing.
  virtual void DropPendingInput() {}
};

// How long from `now` until `until`; zero once it has passed. Compared
// before subtracting: a read that must not wait passes time_point::min(),
// and min() - now overflows into a long wait.
inline ByteStream::Clock::duration TimeLeft(ByteStream::Clock::time_point until,
                                            ByteStream::Clock::time_point now) {
  if (until <= now) return ByteStream::Clock::duration::zero();
  return until - now;
}

}  // namespace prncfg::host
