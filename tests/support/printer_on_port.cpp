// Wiring the virtual printer to a ScriptedPort: accepted bytes in, pending
// replies queued as reads.
#include "printer_on_port.h"

namespace prncfg::test {

PrinterOnPort::PrinterOnPort(ScriptedPort& port) : VirtualPrinter(host::PrinterOptions{255, {}}) {
  port.onAccepted = [this, &port](const Bytes& bytes) {
    Receive(bytes.data(), bytes.size());
    // Without pacing or chunking every reply byte is due at once.
    if (HasOutput()) port.QueueReply(TakeAll());
  };
}

void PrinterOnPort::SetAllSwitches(uint8_t value) {
  for (int number = 1; number <= SwitchCount(); ++number) SetSwitch(number, value);
}

}  // namespace prncfg::test
