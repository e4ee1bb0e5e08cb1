// Parses the port URIs of connection.h into a PortAddress, the same on every
// system; only the examples in the messages are the system's own.
#include "ports/uri.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "ports/backend.h"
#include "ports/connection.h"

namespace prncfg::host {
namespace {

[[noreturn]] void BadUri(const std::string& uri, const std::string& why) {
  throw ConnectionError(ConnectionError::Kind::kBadUri,
                        "The port '" + uri + "' is not valid: " + why + ".");
}

// A whole decimal number within [low, high], or false.
bool ParseNumber(std::string_view text, long long low, long long high, long long* value) {
  long long result = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, result);
  if (text.empty() || ec != std::errc() || ptr != end || result < low || result > high) {
    return false;
  }
  *value = result;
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
    const std::string& value = query.items[i].second;
    const bool hasValue = query.hasValue[i];
    long long number = 0;
    auto needNumber = [&](long long low, long long high) {
      if (!hasValue || !ParseNumber(value, low, high, &number)) {
        BadUri(uri, "sim option " + name + " takes a number from " + std::to_string(low) + " to " +
                        std::to_string(high));
      }
      return number;
    };
    auto noValue = [&] {
      if (hasValue) BadUri(uri, "sim option " + name + " takes no value");
    };
    if (name == "silent") {
      noValue();
      sim.faults.silent = true;
    } else if (name == "noack") {
      noValue();
      sim.faults.noAck = true;
    } else if (name == "ignore-set") {
      noValue();
      sim.faults.ignoreSet = true;
    } else if (name == "garble") {
      if (value == "header") {
        sim.faults.garble = GarbleMode::kHeader;
      } else if (value == "no-nul") {
        sim.faults.garble = GarbleMode::kNoNul;
      } else {
        BadUri(uri, "sim option garble takes header or no-nul");
      }
    } else if (name == "chunk") {
      sim.faults.chunk = static_cast<size_t>(needNumber(1, 65535));
    } else if (name == "chunk-gap-ms") {
      sim.faults.chunkGapMs = static_cast<int>(needNumber(0, 60000));
    } else if (name == "baud") {
      sim.faults.baud = static_cast<uint32_t>(needNumber(50, 4000000));
    } else if (name == "switches") {
      sim.switches = static_cast<int>(needNumber(1, 255));
    } else if (name == "busy") {
      sim.faults.busyWrites = static_cast<int>(needNumber(0, 1000000));
    } else {
      BadUri(uri, "unknown sim option '" + name +
                      "' (known: silent, noack, ignore-set, garble, chunk, chunk-gap-ms, baud, "
                      "switches, busy)");
    }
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

bool IsSerialSpeed(uint32_t baud) {
  for (const uint32_t speed : kSerialSpeeds) {
    if (speed == baud) return true;
  }
  return false;
}

PortAddress ParsePortUri(const std::string& uri) {
  // No device, host or state file name holds one, and the message must not
  // carry it back to a terminal.
  for (const char c : uri) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      throw ConnectionError(ConnectionError::Kind::kBadUri,
                            "The port URI holds a control character; type it without one.");
    }
  }
  const size_t colon = uri.find(':');
  if (colon == std::string::npos) BadUri(uri, std::string("use ") + kPortForms);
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
    BadUri(uri, "unknown kind '" + scheme + ":'; use " + kPortForms);
  }
  return address;
}

}  // namespace prncfg::host
