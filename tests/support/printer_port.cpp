// The port functions of PrinterPort and its good-line behaviour.
#include "printer_port.h"

#include <algorithm>
#include <vector>

namespace prncfg::test {
namespace {

thread_local PrinterPort* currentPort = nullptr;

PortStatus CRead(uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t) {
  return currentPort->Call(PortCallKind::kRead, buffer, nullptr, size, received);
}
PortStatus CWrite(const uint8_t* buffer, uint32_t size, uint32_t* written, uint32_t) {
  return currentPort->Call(PortCallKind::kWrite, nullptr, buffer, size, written);
}
PortStatus CWriteCheck() {
  return currentPort->Call(PortCallKind::kWriteCheck, nullptr, nullptr, 0, nullptr);
}
PortStatus CPrepareHook() {
  return currentPort->Call(PortCallKind::kPrepareHook, nullptr, nullptr, 0, nullptr);
}

}  // namespace

PrinterPort::PrinterPort(host::VirtualPrinter& printer)
    : printer_(printer), previous_(currentPort) {
  currentPort = this;
  port_.handle = 1;
  port_.read = CRead;
  port_.write = CWrite;
  port_.writeCheck = CWriteCheck;
  port_.prepareHook = CPrepareHook;
}

PrinterPort::~PrinterPort() { currentPort = previous_; }

PortStatus PrinterPort::Call(PortCallKind kind, uint8_t* readBuffer, const uint8_t* writeBuffer,
                             uint32_t size, uint32_t* count) {
  static constexpr char kLetters[] = {'R', 'W', 'C', 'P'};
  letters_ += kLetters[static_cast<int>(kind)];
  const PortCallArgs call{kind, calls_++, readBuffer, writeBuffer, size, count};
  return intercept ? intercept(call) : Pass(call);
}

PortStatus PrinterPort::Pass(const PortCallArgs& call) {
  switch (call.kind) {
    case PortCallKind::kWrite:
      Deliver(call.writeBuffer, call.size);
      *call.count = call.size;
      return PRNCFG_PORT_OK;
    case PortCallKind::kRead:
      *call.count = Collect(call.readBuffer, call.size);
      return *call.count > 0 ? PRNCFG_PORT_OK : PRNCFG_PORT_NO_DATA;
    case PortCallKind::kPrepareHook:
      printer_.TakeAll();
      return PRNCFG_PORT_OK;
    case PortCallKind::kWriteCheck:
      break;
  }
  return PRNCFG_PORT_OK;
}

void PrinterPort::Deliver(const uint8_t* bytes, uint32_t size) {
  printer_.Receive(bytes, size);
  if (silent_) printer_.TakeAll();
}

uint32_t PrinterPort::Collect(uint8_t* buffer, uint32_t size) {
  if (silent_) printer_.TakeAll();
  const std::vector<uint8_t> due =
      printer_.TakeDue(host::VirtualPrinter::Clock::time_point::max(), size);
  std::copy(due.begin(), due.end(), buffer);
  return static_cast<uint32_t>(due.size());
}

}  // namespace prncfg::test
