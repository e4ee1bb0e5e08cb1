// Stand-ins for the openers that OpenConnection chooses from, so that the
// URI fuzz target parses every URI without opening a device, a socket or a
// state file: each records what the URI asked for and hands back a
// connection that does nothing.
#include "port_openers_stub.h"

#include <algorithm>
#include <iterator>

#include "connection_kinds.h"
#include "sim_connection.h"

namespace prncfg::host {
namespace {

class NoConnection : public Connection {
 public:
  PortStatus Read(uint8_t*, uint32_t, uint32_t* received) override {
    *received = 0;
    return PRNCFG_PORT_NO_DATA;
  }
  PortStatus Write(const uint8_t*, uint32_t, uint32_t* written) override {
    *written = 0;
    return PRNCFG_PORT_FAILURE;
  }
  bool IsOpen() const override { return false; }
  void DiscardInput() override {}
};

// The speeds the serial opener supports.
constexpr uint32_t kSerialSpeeds[] = {1200,  2400,   4800,   9600,   19200, 38400,
                                      57600, 115200, 230400, 460800, 921600};

SimOptions WithoutStateFile(SimOptions sim) {
  sim.stateFile.clear();
  return sim;
}

}  // namespace

OpenedPort& LastOpened() {
  static thread_local OpenedPort opened;
  return opened;
}

bool IsSerialSpeed(uint32_t baud) {
  return std::find(std::begin(kSerialSpeeds), std::end(kSerialSpeeds), baud) !=
         std::end(kSerialSpeeds);
}

std::unique_ptr<Connection> OpenSerial(const std::string& device, uint32_t baud,
                                       const ConnectionOptions&) {
  LastOpened() = {OpenedPort::Kind::kSerial, device, baud, 0, {}};
  return std::make_unique<NoConnection>();
}

std::unique_ptr<Connection> OpenUsbPrinter(const std::string& device, const ConnectionOptions&) {
  LastOpened() = {OpenedPort::Kind::kUsbPrinter, device, 0, 0, {}};
  return std::make_unique<NoConnection>();
}

std::unique_ptr<Connection> OpenTcp(const std::string& host, uint16_t port,
                                    const ConnectionOptions&) {
  LastOpened() = {OpenedPort::Kind::kTcp, host, 0, port, {}};
  return std::make_unique<NoConnection>();
}

// The virtual printer is made (which checks the switch count) but its state
// file is never read.
SimConnection::SimConnection(const SimOptions& sim, const ConnectionOptions& options)
    : printer_(WithoutStateFile(sim)),
      options_(options),
      wait_(options.timeoutMs, ReplyWait::Clock::duration(kPacketQuietGap)),
      busyLeft_(sim.faults.busyWrites) {
  LastOpened() = {OpenedPort::Kind::kSim, sim.stateFile, 0, 0, sim};
}

PortStatus SimConnection::Read(uint8_t*, uint32_t, uint32_t* received) {
  *received = 0;
  return PRNCFG_PORT_NO_DATA;
}

PortStatus SimConnection::Write(const uint8_t*, uint32_t, uint32_t* written) {
  *written = 0;
  return PRNCFG_PORT_FAILURE;
}

void SimConnection::DiscardInput() {}

}  // namespace prncfg::host
