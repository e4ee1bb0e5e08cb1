// The --listen address of `prncfg ui`: ADDR:PORT, IPv6 in brackets, and the
// rules on where the screen may be served.
#pragma once

#include <cstdint>
#include <string>

namespace prncfg::ui {

constexpr const char* kDefaultListen = "127.0.0.1:0";

struct ListenAddress {
  std::string host;   // as written in a URL: "127.0.0.1", "[::1]", "192.168.1.5"
  std::string bare;   // without brackets, for the socket: "::1"
  uint16_t port = 0;  // 0: any free port
  bool loopback = true;
};

// Throws a usage Failure for a malformed address, a host name (an address
// must be given as digits, so that what is served is what was named) or a
// wildcard such as 0.0.0.0 or ::, which would serve every network the
// machine is on.
ListenAddress ParseListenAddress(const std::string& text);

// The warning printed when the screen is served beyond loopback.
std::string ExposedWarning(const ListenAddress& address, uint16_t port);

}  // namespace prncfg::ui
