// The virtual printer as a byte stream, and the connection over it.
#include "ports/sim_connection.h"

#include <thread>

namespace prncfg::host {

// Waiting for the printer is sleeping until its next byte is due: nothing can
// arrive that it has not queued already.
class PrinterStream : public ByteStream {
 public:
  explicit PrinterStream(const SimOptions& sim)
      : printer_(sim),
        busyLeft_(std::max(0, sim.faults.busyWrites)),
        busyAfterEnter_(std::max(0, sim.faults.busyWritesAfterEnter)) {}

  PersistentPrinter& Printer() { return printer_; }

  Result Read(uint8_t* buffer, size_t size, Clock::time_point until) override {
    if (!printer_.HasOutput() || printer_.NextDue() > until) {
      SleepUntil(until);
      return {};
    }
    SleepUntil(printer_.NextDue());
    const std::vector<uint8_t> due = printer_.TakeDue(Clock::now(), size);
    std::copy(due.begin(), due.end(), buffer);
    Result result;
    result.count = due.size();
    // A piece of a chunked reply is delivered on its own, like a burst on a
    // line after which the sender pauses; and once the queue is empty there
    // is nothing more to wait for.
    result.burstEnded = printer_.Faults().chunk > 0 || !printer_.HasOutput();
    return result;
  }

  Result Write(const uint8_t* data, size_t size) override {
    if (busyLeft_ > 0) {
      --busyLeft_;
      return {};
    }
    if (busyAfterEnterLeft_ > 0) {
      --busyAfterEnterLeft_;
      return {};
    }
    const bool wasInUserMode = printer_.InUserMode();
    printer_.Receive(data, size);
    // Only the first acknowledgement of the connection starts the spell.
    if (!wasInUserMode && printer_.InUserMode()) {
      busyAfterEnterLeft_ = busyAfterEnter_;
      busyAfterEnter_ = 0;
    }
    Result result;
    result.count = size;
    return result;
  }

  void DropPendingInput() override { printer_.TakeAll(); }

 private:
  // Some systems' sleeps end a little early; a byte is not taken before it
  // is due.
  static void SleepUntil(Clock::time_point until) {
    while (Clock::now() < until) std::this_thread::sleep_until(until);
  }

  PersistentPrinter printer_;
  int busyLeft_;
  int busyAfterEnter_;          // the spell still to start once user mode is entered
  int busyAfterEnterLeft_ = 0;  // busy answers left of the spell that started
};

namespace {

ReplyWait::Clock::duration SimQuietGap(const SimOptions& sim) {
  if (sim.faults.baud > 0) return QuietGapAt(sim.faults.baud);
  return kPacketQuietGap;
}

}  // namespace

SimConnection::SimConnection(const SimOptions& sim, const ConnectionOptions& options)
    : SimConnection(new PrinterStream(sim), sim, options) {}

SimConnection::SimConnection(PrinterStream* stream, const SimOptions& sim,
                             const ConnectionOptions& options)
    : LineConnection(std::unique_ptr<ByteStream>(stream),
                     sim.stateFile.empty() ? "sim:" : "sim:" + sim.stateFile, options,
                     SimQuietGap(sim)),
      printer_(stream->Printer()) {}

}  // namespace prncfg::host
