// Opens the connection a port URI names: the backend's stream for the kind,
// under the line timing with the quiet gap that suits the kind.
#include "ports/backend.h"
#include "ports/connection.h"
#include "ports/line_timing.h"
#include "ports/sim_connection.h"
#include "ports/uri.h"

namespace prncfg::host {

std::unique_ptr<Connection> OpenConnection(const std::string& uri,
                                           const ConnectionOptions& options) {
  PortAddress address = ParsePortUri(uri);
  switch (address.kind) {
    case PortKind::kSim:
      // Another run on the same state file gets as long to finish as a
      // printer gets to answer.
      address.sim.lockWaitMs = options.timeoutMs;
      try {
        return std::make_unique<SimConnection>(address.sim, options);
      } catch (const SimError& error) {
        throw ConnectionError(ConnectionError::Kind::kOpenFailed, error.what());
      }
    case PortKind::kSerial:
      return std::make_unique<LineConnection>(OpenSerialStream(address.device, address.baud),
                                              address.device, options, QuietGapAt(address.baud));
    case PortKind::kUsbPrinter:
      return std::make_unique<LineConnection>(OpenUsbPrinterStream(address.device), address.device,
                                              options, kPacketQuietGap);
    case PortKind::kTcp:
      return std::make_unique<LineConnection>(
          OpenTcpStream(address.device, address.tcpPort, std::max(1, options.timeoutMs)),
          "tcp:" + HostAndPort(address.device, address.tcpPort), options, kPacketQuietGap);
  }
  throw ConnectionError(ConnectionError::Kind::kBadUri, "The port '" + uri + "' is not valid.");
}

}  // namespace prncfg::host
