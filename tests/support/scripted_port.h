// The one fake host port of the tests: C-callable port functions that reach
// the ScriptedPort of the calling thread (the port functions take no
// context), record every call in order, and play back scripted write and read
// results. A virtual printer may stand behind it; a read without a scripted
// result then hands out the printer's reply bytes, otherwise it answers
// status 0 with nothing, and a write without one accepts everything. Any call
// can be intercepted and answered some other way.
#pragma once

#include <prncfg.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "printer_bytes.h"
#include "sim/virtual_printer.h"

namespace prncfg::test {

struct PortCall {
  enum Kind { kRead, kWrite, kWriteCheck, kPrepareHook };
  Kind kind;
  Bytes offered;      // write: the bytes offered
  uint32_t size = 0;  // read or write: the size argument
  uint32_t timeout = 0;
  int pausesBefore = 0;  // write: the fake platform's pauses before this call
};

// One call of a port function as the library made it, for an interceptor.
struct PortCallArgs {
  PortCall::Kind kind;
  int index;                   // 0 for the first call the port sees
  uint8_t* readBuffer;         // read: the library's block
  const uint8_t* writeBuffer;  // write: the bytes offered
  uint32_t size;               // read and write
  uint32_t* count;             // read and write: where the count goes (set to 0)
  uint32_t timeout;            // read and write
};

struct WriteStep {
  PortStatus status = PRNCFG_PORT_OK;
  std::optional<uint32_t> accepted;  // count reported; unset: everything offered
};

struct ReadStep {
  PortStatus status = PRNCFG_PORT_OK;
  Bytes bytes;                       // copied into the library's block
  std::optional<uint32_t> reported;  // count reported; unset: bytes.size()
};

class ScriptedPort {
 public:
  ScriptedPort();
  ~ScriptedPort();
  ScriptedPort(const ScriptedPort&) = delete;
  ScriptedPort& operator=(const ScriptedPort&) = delete;

  PortInterface* port() { return &port_; }
  // The handle word; 0 makes the library treat the port as closed.
  void SetHandle(uintptr_t handle) { port_.handle = handle; }

  void QueueWrite(WriteStep step) { writes_.push_back(step); }
  void QueueRead(ReadStep step) { reads_.push_back(std::move(step)); }
  // A reply delivered by one read with status 0.
  void QueueReply(const Bytes& bytes) { QueueRead({PRNCFG_PORT_OK, bytes, std::nullopt}); }
  void SetWriteCheckStatus(PortStatus status) { writeCheckStatus_ = status; }

  // Puts `printer` behind the port: accepted bytes go to it, and reads
  // without a scripted step take its reply bytes (PRNCFG_PORT_NO_DATA when it
  // has none); prepareHook drops the bytes it has not handed out.
  void Connect(host::VirtualPrinter& printer) { printer_ = &printer; }
  // From now on every reply the printer makes is lost on the line.
  void FallSilent() { silent_ = true; }

  // Answers every call when set (the call is recorded first); it may hand
  // the call to Pass() for the scripted answer, or build its own with
  // Deliver() and Collect().
  std::function<PortStatus(const PortCallArgs&)> intercept;
  PortStatus Pass(const PortCallArgs& call);
  // Hands `size` bytes to the printer.
  void Deliver(const uint8_t* bytes, uint32_t size);
  // Moves up to `size` of the printer's reply bytes into `buffer`; returns how many.
  uint32_t Collect(uint8_t* buffer, uint32_t size);

  // Called with the bytes each write accepted, after the call is recorded and
  // before they reach the printer.
  std::function<void(const Bytes&)> onAccepted;
  // Called after each write is recorded and answered (for a host that closes
  // the port between two writes).
  std::function<void()> afterWrite;

  const std::vector<PortCall>& calls() const { return calls_; }
  int callCount() const { return static_cast<int>(calls_.size()); }
  // The calls as letters: R read, W write, C writeCheck, P prepareHook.
  std::string CallLetters() const;
  // Every byte the port accepted, in order.
  const Bytes& sent() const { return sent_; }
  int count(PortCall::Kind kind) const;
  void ClearCalls() {
    calls_.clear();
    sent_.clear();
  }

  // Entry point of the C port functions.
  PortStatus Call(PortCall::Kind kind, uint8_t* readBuffer, const uint8_t* writeBuffer,
                  uint32_t size, uint32_t* count, uint32_t timeout);

 private:
  PortStatus Read(const PortCallArgs& call);
  PortStatus Write(const PortCallArgs& call);

  PortInterface port_{};
  ScriptedPort* previous_;
  std::deque<WriteStep> writes_;
  std::deque<ReadStep> reads_;
  PortStatus writeCheckStatus_ = PRNCFG_PORT_OK;
  std::vector<PortCall> calls_;
  Bytes sent_;
  host::VirtualPrinter* printer_ = nullptr;
  bool silent_ = false;
};

// A virtual printer behind a ScriptedPort that keeps every switch a request
// can name, 1 to 255, all bits 0.
class PrinterOnPort : public host::VirtualPrinter {
 public:
  explicit PrinterOnPort(ScriptedPort& port);
  PrinterOnPort(const PrinterOnPort&) = delete;
  PrinterOnPort& operator=(const PrinterOnPort&) = delete;

  void SetAllSwitches(uint8_t value);
};

}  // namespace prncfg::test
