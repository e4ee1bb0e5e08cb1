// The fake port's C port functions, routed to the ScriptedPort of the calling
// thread, its record of every call, its script and the printer behind it.
#include "scripted_port.h"

#include <algorithm>
#include <cstring>

#include "fake_platform.h"

namespace prncfg::test {
namespace {

thread_local ScriptedPort* currentPort = nullptr;

PortStatus CRead(uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t timeout) {
  return currentPort->Call(PortCall::kRead, buffer, nullptr, size, received, timeout);
}
PortStatus CWrite(const uint8_t* buffer, uint32_t size, uint32_t* written, uint32_t timeout) {
  return currentPort->Call(PortCall::kWrite, nullptr, buffer, size, written, timeout);
}
PortStatus CWriteCheck() {
  return currentPort->Call(PortCall::kWriteCheck, nullptr, nullptr, 0, nullptr, 0);
}
PortStatus CPrepareHook() {
  return currentPort->Call(PortCall::kPrepareHook, nullptr, nullptr, 0, nullptr, 0);
}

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

PortStatus ScriptedPort::Call(PortCall::Kind kind, uint8_t* readBuffer, const uint8_t* writeBuffer,
                              uint32_t size, uint32_t* count, uint32_t timeout) {
  const FakePlatform* platform = FakePlatform::current();
  calls_.push_back({kind, writeBuffer != nullptr ? Bytes(writeBuffer, writeBuffer + size) : Bytes{},
                    size, timeout, platform != nullptr ? platform->pauses() : 0});
  const PortCallArgs call{
      kind, static_cast<int>(calls_.size()) - 1, readBuffer, writeBuffer, size, count, timeout};
  return intercept ? intercept(call) : Pass(call);
}

PortStatus ScriptedPort::Pass(const PortCallArgs& call) {
  switch (call.kind) {
    case PortCall::kRead:
      return Read(call);
    case PortCall::kWrite:
      return Write(call);
    case PortCall::kWriteCheck:
      return writeCheckStatus_;
    case PortCall::kPrepareHook:
      if (printer_ != nullptr) printer_->TakeAll();
      return PRNCFG_PORT_OK;
  }
  return PRNCFG_PORT_OK;
}

PortStatus ScriptedPort::Read(const PortCallArgs& call) {
  if (reads_.empty()) {
    if (printer_ == nullptr) return PRNCFG_PORT_OK;  // the count stays as the library set it
    *call.count = Collect(call.readBuffer, call.size);
    return *call.count > 0 ? PRNCFG_PORT_OK : PRNCFG_PORT_NO_DATA;
  }
  ReadStep step = std::move(reads_.front());
  reads_.pop_front();
  if (!step.bytes.empty()) {
    std::memcpy(call.readBuffer, step.bytes.data(), std::min<size_t>(step.bytes.size(), call.size));
  }
  *call.count = step.reported.value_or(static_cast<uint32_t>(step.bytes.size()));
  return step.status;
}

PortStatus ScriptedPort::Write(const PortCallArgs& call) {
  WriteStep step;
  if (!writes_.empty()) {
    step = writes_.front();
    writes_.pop_front();
  }
  *call.count = step.accepted.value_or(call.size);
  const uint32_t taken = std::min(*call.count, call.size);
  sent_.insert(sent_.end(), call.writeBuffer, call.writeBuffer + taken);
  if (taken > 0) {
    if (onAccepted) onAccepted(Bytes(call.writeBuffer, call.writeBuffer + taken));
    if (printer_ != nullptr) Deliver(call.writeBuffer, taken);
  }
  if (afterWrite) afterWrite();
  return step.status;
}

void ScriptedPort::Deliver(const uint8_t* bytes, uint32_t size) {
  printer_->Receive(bytes, size);
  if (silent_) printer_->TakeAll();
}

uint32_t ScriptedPort::Collect(uint8_t* buffer, uint32_t size) {
  if (silent_) printer_->TakeAll();
  const std::vector<uint8_t> due =
      printer_->TakeDue(host::VirtualPrinter::Clock::time_point::max(), size);
  std::copy(due.begin(), due.end(), buffer);
  return static_cast<uint32_t>(due.size());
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

PrinterOnPort::PrinterOnPort(ScriptedPort& port) : VirtualPrinter(host::PrinterOptions{255, {}}) {
  port.Connect(*this);
}

void PrinterOnPort::SetAllSwitches(uint8_t value) {
  for (int number = 1; number <= SwitchCount(); ++number) SetSwitch(number, value);
}

}  // namespace prncfg::test
