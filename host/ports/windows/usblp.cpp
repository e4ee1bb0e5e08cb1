// USB printer-class nodes are a Linux port kind. On Windows the same printer
// is reached through the COM port its USB driver makes, or over the network;
// the refusal says so before anything is opened.
#include "ports/backend.h"

namespace prncfg::host {

const bool kHasUsbPrinterPorts = false;

std::unique_ptr<ByteStream> OpenUsbPrinterStream(const std::string& device) {
  throw ConnectionError(
      ConnectionError::Kind::kBadUri,
      "The port 'usblp:" + device +
          "' is not available on Windows: usblp: names a Linux USB printer device. Use the "
          "printer's COM port (serial:COM3, see the Ports section of the Device Manager) or its "
          "network port (tcp:HOST).");
}

}  // namespace prncfg::host
