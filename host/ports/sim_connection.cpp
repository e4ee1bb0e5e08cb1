#include "sim_connection.h"

#include <thread>

namespace prncfg::host {

SimConnection::SimConnection(const SimOptions& sim, const ConnectionOptions& options)
    : printer_(sim),
      options_(options),
      wait_(options.timeoutMs, sim.faults.baud > 0
                                   ? ReplyWait::Clock::duration(QuietGapAt(sim.faults.baud))
                                   : ReplyWait::Clock::duration(kPacketQuietGap)),
      busyLeft_(std::max(0, sim.faults.busyWrites)) {}

void SimConnection::Trace(TraceDirection direction, const uint8_t* bytes, size_t count) const {
  if (options_.trace && count > 0) options_.trace(direction, bytes, count);
}

PortStatus SimConnection::Read(uint8_t* buffer, uint32_t size, uint32_t* received) {
  using Clock = VirtualPrinter::Clock;
  *received = 0;
  if (size == 0) return PRNCFG_PORT_OK;
  // Nothing can arrive but what the printer has queued already, so waiting for
  // the first byte is sleeping until it is due, or until the wait runs out.
  if (!printer_.HasOutput() || printer_.NextDue() > wait_.deadline()) {
    std::this_thread::sleep_until(wait_.deadline());
    return PRNCFG_PORT_NO_DATA;
  }
  std::this_thread::sleep_until(printer_.NextDue());
  uint32_t count = 0;
  for (;;) {
    const std::vector<uint8_t> due = printer_.TakeDue(Clock::now(), size - count);
    std::copy(due.begin(), due.end(), buffer + count);
    count += static_cast<uint32_t>(due.size());
    // A piece of a chunked reply is delivered on its own, like a burst on a
    // line after which the sender pauses.
    if (count == size || printer_.Faults().chunk > 0 || !printer_.HasOutput()) break;
    if (printer_.NextDue() > Clock::now() + wait_.quietGap()) break;
    std::this_thread::sleep_until(printer_.NextDue());
  }
  Trace(TraceDirection::kReceived, buffer, count);
  wait_.Restart();
  *received = count;
  return PRNCFG_PORT_OK;
}

PortStatus SimConnection::Write(const uint8_t* buffer, uint32_t size, uint32_t* written) {
  *written = 0;
  if (busyLeft_ > 0) {
    --busyLeft_;
    return PRNCFG_PORT_BUSY;
  }
  Trace(TraceDirection::kSent, buffer, size);
  printer_.Receive(buffer, size);
  wait_.Restart();
  *written = size;
  return PRNCFG_PORT_OK;
}

void SimConnection::DiscardInput() {
  printer_.TakeAll();
  wait_.Restart();
}

}  // namespace prncfg::host
