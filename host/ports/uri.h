// Port URIs: sim:, serial:, usblp: and tcp: parsed once for every system into
// the address that OpenConnection hands to the backend.
#pragma once

#include <cstdint>
#include <string>

#include "sim/sim_options.h"

namespace prncfg::host {

// The serial port's speed when the URI names none, and the TCP printer port.
constexpr uint32_t kDefaultSerialBaud = 9600;
constexpr uint16_t kDefaultTcpPort = 9100;

// The line speeds serial: accepts, on every system.
constexpr uint32_t kSerialSpeeds[] = {1200,  2400,   4800,   9600,   19200, 38400,
                                      57600, 115200, 230400, 460800, 921600};

bool IsSerialSpeed(uint32_t baud);

enum class PortKind { kSim, kSerial, kUsbPrinter, kTcp };

struct PortAddress {
  PortKind kind = PortKind::kSim;
  // The serial or USB device, or the TCP host (an IPv6 address without its
  // brackets); empty for sim:.
  std::string device;
  uint32_t baud = kDefaultSerialBaud;  // serial:
  uint16_t tcpPort = kDefaultTcpPort;  // tcp:
  SimOptions sim;                      // sim:, with its state file and faults
};

// Throws ConnectionError (kBadUri) naming the URI and what is wrong with it.
PortAddress ParsePortUri(const std::string& uri);

// HOST:PORT as tcp: writes it, an IPv6 address in brackets: "[::1]:9100".
std::string HostAndPort(const std::string& host, uint16_t port);

}  // namespace prncfg::host
