// The scripted port's C port functions, routed to the ScriptedPort of the
// calling thread, and its record of every call.
#include "scripted_port.h"

#include <algorithm>
#include <cstring>

#include "fake_platform.h"

namespace prncfg::test {
namespace {

thread_local ScriptedPort* currentPort = nullptr;

PortStatus CRead(uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t timeout) {
  return currentPort->Read(buffer, size, received, timeout);
}
PortStatus CWrite(const uint8_t* buffer, uint32_t size, uint32_t* written, uint32_t timeout) {
  return currentPort->Write(buffer, size, written, timeout);
}
PortStatus CWriteCheck() { return currentPort->WriteCheck(); }
PortStatus CPrepareHook() { return currentPort->PrepareHook(); }

}  // namespace

ScriptedPort::ScriptedPort() : previous_(currentPort) {
  currentPort = this;
  port_.handle = 1;
  port_.read = CRead;
  port_.write = CWrite;
  port_.writeCheck = CWriteCheck;
  port_.prepareHook = CPrepareHook;
}

ScriptedPort::~ScriptedPort() { currentPort = previous_; }

PortStatus ScriptedPort::Read(uint8_t* buffer, uint32_t size, uint32_t* received,
                              uint32_t timeout) {
  calls_.push_back({PortCall::kRead, {}, size, timeout});
  if (reads_.empty()) return PRNCFG_PORT_OK;  // *received stays as the library set it
  ReadStep step = std::move(reads_.front());
  reads_.pop_front();
  if (!step.bytes.empty()) {
    std::memcpy(buffer, step.bytes.data(), std::min<size_t>(step.bytes.size(), size));
  }
  *received = step.reported.value_or(static_cast<uint32_t>(step.bytes.size()));
  return step.status;
}

PortStatus ScriptedPort::Write(const uint8_t* buffer, uint32_t size, uint32_t* written,
                               uint32_t timeout) {
  const FakePlatform* platform = FakePlatform::current();
  calls_.push_back({PortCall::kWrite, Bytes(buffer, buffer + size), size, timeout,
                    platform != nullptr ? platform->pauses() : 0});
  WriteStep step;
  if (!writes_.empty()) {
    step = writes_.front();
    writes_.pop_front();
  }
  *written = step.accepted.value_or(size);
  const Bytes accepted(buffer, buffer + std::min(*written, size));
  sent_.insert(sent_.end(), accepted.begin(), accepted.end());
  if (onAccepted && !accepted.empty()) onAccepted(accepted);
  if (afterWrite) afterWrite();
  return step.status;
}

PortStatus ScriptedPort::WriteCheck() {
  calls_.push_back({PortCall::kWriteCheck, {}, 0, 0});
  return writeCheckStatus_;
}

PortStatus ScriptedPort::PrepareHook() {
  calls_.push_back({PortCall::kPrepareHook, {}, 0, 0});
  return PRNCFG_PORT_OK;
}

std::string ScriptedPort::CallLetters() const {
  static constexpr char kLetters[] = {'R', 'W', 'C', 'P'};
  std::string letters;
  for (const PortCall& call : calls_) letters += kLetters[call.kind];
  return letters;
}

int ScriptedPort::count(PortCall::Kind kind) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [kind](const PortCall& c) { return c.kind == kind; }));
}

}  // namespace prncfg::test
