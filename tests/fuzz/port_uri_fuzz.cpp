// Port URIs: whatever the text, OpenConnection either asks one opener for a
// device, host or state file within the rules of its kind, or refuses with a
// ConnectionError of kind kBadUri that quotes the URI. It runs over the
// stand-in openers of port_openers_stub.cpp, so nothing is opened.
#include <cstdint>
#include <string>

#include "connection.h"
#include "connection_kinds.h"
#include "fuzz_check.h"
#include "port_openers_stub.h"

namespace prncfg::fuzz {
namespace {

using host::OpenedPort;

void CheckOpened(const std::string& uri, const OpenedPort& opened) {
  const std::string where = "'" + uri + "'";
  switch (opened.kind) {
    case OpenedPort::Kind::kNone:
      Broken(where + " was accepted without opening anything");
    case OpenedPort::Kind::kSerial:
      Require(uri.rfind("serial:", 0) == 0, where + " opened a serial port");
      Require(!opened.target.empty(), where + " opened a serial port without a device");
      Require(host::IsSerialSpeed(opened.baud), where + " asked for an unsupported speed");
      break;
    case OpenedPort::Kind::kUsbPrinter:
      Require(uri.rfind("usblp:", 0) == 0, where + " opened a USB printer");
      Require(!opened.target.empty(), where + " opened a USB printer without a device");
      Require(opened.target.find('?') == std::string::npos, where + " kept an option as device");
      break;
    case OpenedPort::Kind::kTcp:
      Require(uri.rfind("tcp:", 0) == 0, where + " opened a TCP connection");
      Require(!opened.target.empty(), where + " opened a TCP connection without a host");
      Require(opened.target.find_first_of("?&/ ") == std::string::npos,
              where + " took options or a path as part of the host");
      Require(opened.port >= 1, where + " asked for TCP port 0");
      break;
    case OpenedPort::Kind::kSim: {
      Require(uri.rfind("sim:", 0) == 0, where + " opened the virtual printer");
      const host::SimOptions& sim = opened.sim;
      Require(sim.switches >= 1 && sim.switches <= 255, where + ": switch count out of range");
      Require(sim.faults.chunk <= 65535 && sim.faults.chunkGapMs >= 0 &&
                  sim.faults.chunkGapMs <= 60000 && sim.faults.busyWrites >= 0 &&
                  (sim.faults.baud == 0 || (sim.faults.baud >= 50 && sim.faults.baud <= 4000000)),
              where + ": a sim option out of range");
      Require(opened.target.find('?') == std::string::npos, where + " kept an option as path");
      break;
    }
  }
}

}  // namespace
}  // namespace prncfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prncfg::fuzz;
  using prncfg::host::ConnectionError;
  // A URI comes from the command line, so it holds no NUL.
  std::string uri(reinterpret_cast<const char*>(data), size);
  uri.resize(uri.find('\0') == std::string::npos ? uri.size() : uri.find('\0'));
  prncfg::host::LastOpened() = {};
  try {
    const auto connection = prncfg::host::OpenConnection(uri, prncfg::host::ConnectionOptions{});
    Require(connection != nullptr, "'" + uri + "' gave no connection");
    CheckOpened(uri, prncfg::host::LastOpened());
  } catch (const ConnectionError& error) {
    Require(error.kind() == ConnectionError::Kind::kBadUri,
            "'" + uri + "' failed to open though nothing is opened: " + error.what());
    Require(std::string(error.what()).rfind("The port '" + uri + "' is not valid: ", 0) == 0,
            std::string("a refusal does not quote the URI: ") + error.what());
  } catch (const std::exception& error) {
    Broken("'" + uri + "' made OpenConnection throw " + error.what());
  }
  return 0;
}
