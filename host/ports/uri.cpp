// Parses the port URIs of connection.h into a PortAddress, the same on every
// system; only the examples in the messages are the system's own.
#include "ports/uri.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "ports/backend.h"
#include "ports/connection.h"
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

struct Query {
  std::string path;
  std::vector<std::pair<std::string, std::string>> items;  // name, value ("" if none)
  std::vector<bool> hasValue;
};

Query SplitQuery(const std::string& rest) {
  Query query;
  const size_t mark = rest.find('?');
  query.path = rest.substr(0, mark);
  if (mark == std::string::npos) return query;
  std::string_view options(rest);
  options.remove_prefix(mark + 1);
  while (true) {
    const size_t amp = options.find('&');
    const std::string_view item = options.substr(0, amp);
    const size_t eq = item.find('=');
    query.items.emplace_back(std::string(item.substr(0, eq)),
                             eq == std::string_view::npos ? "" : std::string(item.substr(eq + 1)));
    query.hasValue.push_back(eq != std::string_view::npos);
    if (amp == std::string_view::npos) break;
    options.remove_prefix(amp + 1);
  }
  return query;
}

SimOptions ParseSim(const std::string& uri, const Query& query) {
  SimOptions sim;
  sim.stateFile = query.path;
  for (size_t i = 0; i < query.items.size(); ++i) {
    const std::string& name = query.items[i].first;
    const SimOptionRow* row = FindSimOption(name);
    if (row == nullptr) {
      BadUri(uri, "unknown sim option '" + name + "' (known: " + SimQueryForms() + ")");
    }
    const std::string why = ApplySimOption(*row, query.items[i].second, query.hasValue[i], sim);
    if (!why.empty()) BadUri(uri, "sim option " + name + " " + why);
  }
  return sim;
}

uint32_t ParseSerialOptions(const std::string& uri, const Query& query) {
  if (query.path.empty()) {
    BadUri(uri, std::string("serial: needs a device, for example serial:") + kSerialDeviceExample);
  }
  uint32_t baud = kDefaultSerialBaud;
  for (size_t i = 0; i < query.items.size(); ++i) {
    const auto& [name, value] = query.items[i];
    long long number = 0;
    if (name != "baud") BadUri(uri, "serial: knows only the option baud=N");
    if (!query.hasValue[i] || !ParseNumber(value, 1, 4000000, &number) ||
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
    address.sim = ParseSim(uri, SplitQuery(rest));
  } else if (scheme == "serial") {
    const Query query = SplitQuery(rest);
    address.kind = PortKind::kSerial;
    address.baud = ParseSerialOptions(uri, query);
    address.device = query.path;
  } else if (scheme == "usblp") {
    const Query query = SplitQuery(rest);
    if (query.path.empty()) BadUri(uri, "usblp: needs a device, for example usblp:/dev/usb/lp0");
    if (!query.items.empty()) BadUri(uri, "usblp: takes no options");
    address.kind = PortKind::kUsbPrinter;
    address.device = query.path;
  } else if (scheme == "tcp") {
    address.kind = PortKind::kTcp;
    ParseTcp(uri, rest, address);
  } else {
    BadUri(uri, "unknown kind '" + scheme + ":'; use " + PortForms());
  }
  return address;
}

}  // namespace prncfg::host
