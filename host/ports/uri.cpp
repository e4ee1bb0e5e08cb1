// Parses the port URIs of connection.h into a PortAddress, the same on every
// system; only the examples in the messages are the system's own.
#include "ports/uri.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "ports/backend.h"
#include "ports/connection.h"
#include "ports/request_target.h"
#include "sim/decimal.h"
#include "sim/sim_option_table.h"

namespace prncfg::host {
namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

std::string Hex(char c) {
  static const char kDigits[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  return std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 0x0f];
}

// The URI as a message shows it: a control character would end the line or
// move the cursor, so it is written as \xNN.
std::string Printable(const std::string& uri) {
  std::string shown;
  for (const char c : uri) shown += IsControl(c) ? Hex(c) : std::string(1, c);
  return shown;
}

[[noreturn]] void BadUri(const std::string& uri, const std::string& why) {
  throw ConnectionError(ConnectionError::Kind::kBadUri,
                        "The port '" + Printable(uri) + "' is not valid: " + why + ".");
}

// A whole decimal number within [low, high], or false.
bool ParseNumber(std::string_view text, long long low, long long high, long long* value) {
  const auto result = ParseDecimal(text, low, high);
  if (!result) return false;
  *value = *result;
  return true;
}

SimOptions ParseSim(const std::string& uri, const RequestTarget& target) {
  SimOptions sim;
  sim.stateFile = target.path;
  for (const QueryItem& item : target.query) {
    const SimOptionRow* row = FindSimOption(item.name);
    if (row == nullptr) {
      BadUri(uri, "unknown sim option '" + item.name + "' (known: " + SimQueryForms() + ")");
    }
    const std::string why = ApplySimOption(*row, item.value, item.hasValue, sim);
    if (!why.empty()) BadUri(uri, "sim option " + item.name + " " + why);
  }
  return sim;
}

uint32_t ParseSerialOptions(const std::string& uri, const RequestTarget& target) {
  if (target.path.empty()) {
    BadUri(uri, std::string("serial: needs a device, for example serial:") + kSerialDeviceExample);
  }
  uint32_t baud = kDefaultSerialBaud;
  for (const QueryItem& item : target.query) {
    long long number = 0;
    if (item.name != "baud") BadUri(uri, "serial: knows only the option baud=N");
    if (!item.hasValue || !ParseNumber(item.value, 1, 4000000, &number) ||
        !IsSerialSpeed(static_cast<uint32_t>(number))) {
      BadUri(uri,
             "baud must be one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, "
             "230400, 460800 or 921600");
    }
    baud = static_cast<uint32_t>(number);
  }
  return baud;
}

void ParseTcp(const std::string& uri, const std::string& rest, PortAddress& address) {
  std::string host = rest;
  std::string port;
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos) BadUri(uri, "an IPv6 address needs its closing ]");
    host = rest.substr(1, close - 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') BadUri(uri, "expected :PORT after the address");
      port = after.substr(1);
      if (port.empty()) BadUri(uri, "the port number is missing after ':'");
    }
  } else if (const size_t colon = rest.find(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    // HOST:PORT:EXTRA, or an IPv6 address without its brackets.
    if (port.find(':') != std::string::npos) {
      BadUri(uri,
             "expected tcp:HOST[:PORT] with one ':' (an IPv6 address goes in brackets: "
             "tcp:[::1]:9100)");
    }
    if (port.empty()) BadUri(uri, "the port number is missing after ':'");
  }
  if (host.empty()) BadUri(uri, "tcp: needs a host, for example tcp:192.168.1.50:9100");
  if (host.find_first_of("?&/ ") != std::string::npos) BadUri(uri, "tcp: takes no options");
  long long number = kDefaultTcpPort;
  if (!port.empty() && !ParseNumber(port, 1, 65535, &number)) {
    BadUri(uri, "the TCP port must be a number from 1 to 65535");
  }
  address.device = host;
  address.tcpPort = static_cast<uint16_t>(number);
}

}  // namespace

std::string HostAndPort(const std::string& host, uint16_t port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string PortForms() {
  return std::string("sim:[STATEFILE][?OPTIONS], serial:") + kSerialDeviceForm + "[?baud=N]" +
         (kHasUsbPrinterPorts ? ", usblp:DEVICE" : "") + " or tcp:HOST[:PORT]";
}

bool IsSerialSpeed(uint32_t baud) {
  for (const uint32_t speed : kSerialSpeeds) {
    if (speed == baud) return true;
  }
  return false;
}

PortAddress ParsePortUri(const std::string& uri) {
  // A URI is text: a NUL would cut a device or file name short at the system
  // call, and other control characters are never part of a name a user meant.
  for (size_t i = 0; i < uri.size(); ++i) {
    if (IsControl(uri[i])) {
      BadUri(uri, "it holds the control character " + Hex(uri[i]) + " at position " +
                      std::to_string(i + 1));
    }
  }
  const size_t colon = uri.find(':');
  if (colon == std::string::npos) BadUri(uri, "use " + PortForms());
  const std::string scheme = uri.substr(0, colon);
  const std::string rest = uri.substr(colon + 1);
  PortAddress address;
  if (scheme == "sim") {
    address.kind = PortKind::kSim;
    address.sim = ParseSim(uri, SplitRequestTarget(rest, QueryEncoding::kVerbatim));
  } else if (scheme == "serial") {
    const RequestTarget target = SplitRequestTarget(rest, QueryEncoding::kVerbatim);
    address.kind = PortKind::kSerial;
    address.baud = ParseSerialOptions(uri, target);
    address.device = target.path;
  } else if (scheme == "usblp") {
    const RequestTarget target = SplitRequestTarget(rest, QueryEncoding::kVerbatim);
    if (target.path.empty()) BadUri(uri, "usblp: needs a device, for example usblp:/dev/usb/lp0");
    if (!target.query.empty()) BadUri(uri, "usblp: takes no options");
    address.kind = PortKind::kUsbPrinter;
    address.device = target.path;
  } else if (scheme == "tcp") {
    address.kind = PortKind::kTcp;
    ParseTcp(uri, rest, address);
  } else {
    BadUri(uri, "unknown kind '" + scheme + ":'; use " + PortForms());
  }
  return address;
}

}  // namespace prncfg::host
