// A fake host port: C-callable port functions that reach the ScriptedPort of
// the calling thread (the port functions take no context), record every call
// in order, and play back scripted write and read results. A read without a
// scripted result answers status 0 with nothing, a write without one accepts
// everything.
#pragma once

#include <prncfg.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "printer_bytes.h"

namespace prncfg::test {

struct PortCall {
  enum Kind { kRead, kWrite, kWriteCheck, kPrepareHook };
  Kind kind;
  Bytes offered;      // write: the bytes offered
  uint32_t size = 0;  // read or write: the size argument
  uint32_t timeout = 0;
  int pausesBefore = 0;  // write: the fake platform's pauses before this call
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

  // Called with the bytes each write accepted, after the call is recorded.
  std::function<void(const Bytes&)> onAccepted;
  // Called after each write is recorded and answered (for a host that closes
  // the port between two writes).
  std::function<void()> afterWrite;

  const std::vector<PortCall>& calls() const { return calls_; }
  // The calls as letters: R read, W write, C writeCheck, P prepareHook.
  std::string CallLetters() const;
  // Every byte the port accepted, in order.
  const Bytes& sent() const { return sent_; }
  int count(PortCall::Kind kind) const;
  void ClearCalls() {
    calls_.clear();
    sent_.clear();
  }

  // Entry points of the C port functions.
  PortStatus Read(uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t timeout);
  PortStatus Write(const uint8_t* buffer, uint32_t size, uint32_t* written, uint32_t timeout);
  PortStatus WriteCheck();
  PortStatus PrepareHook();

 private:
  PortInterface port_{};
  ScriptedPort* previous_;
  std::deque<WriteStep> writes_;
  std::deque<ReadStep> reads_;
  PortStatus writeCheckStatus_ = PRNCFG_PORT_OK;
  std::vector<PortCall> calls_;
  Bytes sent_;
};

}  // namespace prncfg::test
