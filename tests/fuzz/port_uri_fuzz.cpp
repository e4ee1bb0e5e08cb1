// Port URIs: whatever the bytes, ParsePortUri either gives an address within
// the rules of its kind, or refuses with a ConnectionError of kind kBadUri
// that quotes the URI (a URI holding a NUL or another control character is
// always refused, and the message holds no such character). Nothing is
// opened.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "ports/connection.h"
#include "ports/uri.h"

namespace prncfg::fuzz {
namespace {

using host::PortAddress;
using host::PortKind;

bool HasControl(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

void CheckAddress(const std::string& uri, const PortAddress& address) {
  const std::string where = "'" + uri + "'";
  Require(!HasControl(uri), "a URI with a control character was accepted");
  switch (address.kind) {
    case PortKind::kSerial:
      Require(uri.rfind("serial:", 0) == 0, where + " named a serial port");
      Require(!address.device.empty(), where + " named a serial port without a device");
      Require(address.device.find('?') == std::string::npos, where + " kept an option as device");
      Require(host::IsSerialSpeed(address.baud), where + " asked for an unsupported speed");
      break;
    case PortKind::kUsbPrinter:
      Require(uri.rfind("usblp:", 0) == 0, where + " named a USB printer");
      Require(!address.device.empty(), where + " named a USB printer without a device");
      Require(address.device.find('?') == std::string::npos, where + " kept an option as device");
      break;
    case PortKind::kTcp:
      Require(uri.rfind("tcp:", 0) == 0, where + " named a TCP connection");
      Require(!address.device.empty(), where + " named a TCP connection without a host");
      Require(address.device.find_first_of("?&/ ") == std::string::npos,
              where + " took options or a path as part of the host");
      Require(address.tcpPort >= 1, where + " asked for TCP port 0");
      break;
    case PortKind::kSim: {
      Require(uri.rfind("sim:", 0) == 0, where + " named the virtual printer");
      const host::SimOptions& sim = address.sim;
      Require(sim.switches >= 1 && sim.switches <= 255, where + ": switch count out of range");
      Require(sim.faults.chunk <= 65535 && sim.faults.chunkGapMs >= 0 &&
                  sim.faults.chunkGapMs <= 60000 && sim.faults.busyWrites >= 0 &&
                  (sim.faults.baud == 0 || (sim.faults.baud >= 50 && sim.faults.baud <= 4000000)),
              where + ": a sim option out of range");
      Require(sim.stateFile.find('?') == std::string::npos, where + " kept an option as path");
      break;
    }
  }
}

}  // namespace
}  // namespace prncfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prncfg::fuzz;
  using prncfg::host::ConnectionError;
  // A URI may come from another program, NULs and all.
  const std::string uri(reinterpret_cast<const char*>(data), size);
  try {
    CheckAddress(uri, prncfg::host::ParsePortUri(uri));
  } catch (const ConnectionError& error) {
    Require(error.kind() == ConnectionError::Kind::kBadUri,
            "'" + uri + "' was refused as other than a bad URI: " + error.what());
    const std::string message = error.what();
    if (HasControl(uri)) {
      Require(message.rfind("The port '", 0) == 0 && !HasControl(message),
              "a refusal shows a control character: " + message);
    } else {
      Require(message.rfind("The port '" + uri + "' is not valid: ", 0) == 0,
              "a refusal does not quote the URI: " + message);
    }
  } catch (const std::exception& error) {
    Broken("'" + uri + "' made ParsePortUri throw " + error.what());
  }
  return 0;
}
