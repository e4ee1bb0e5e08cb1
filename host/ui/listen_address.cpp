// Parsing --listen with Asio's address parser; the port is ours to check.
#include "ui/listen_address.h"

#include <boost/asio/ip/address.hpp>

#include "cli/output/failure.h"
#include "sim/decimal.h"

namespace prncfg::ui {

using cli::UsageError;

ListenAddress ParseListenAddress(const std::string& text) {
  const std::string form = "--listen wants ADDR:PORT, for example 127.0.0.1:8080 or [::1]:0";
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    throw UsageError(form + ", not '" + text + "'.");
  }
  ListenAddress address;
  address.host = text.substr(0, colon);
  address.bare = address.host;
  if (address.host.front() == '[') {
    if (address.host.back() != ']') throw UsageError(form + ", not '" + text + "'.");
    address.bare = address.host.substr(1, address.host.size() - 2);
  }
  const std::string portText = text.substr(colon + 1);
  const auto port = host::ParseDecimal(portText, 0, 65535);
  if (!port) {
    throw UsageError("--listen: '" + portText + "' is not a port number from 0 to 65535.");
  }
  address.port = static_cast<uint16_t>(*port);
  boost::system::error_code error;
  const auto ip = boost::asio::ip::make_address(address.bare, error);
  if (error || (ip.is_v6() && address.host.front() != '[') ||
      (ip.is_v4() && address.host.front() == '[')) {
    throw UsageError("--listen: '" + address.host +
                     "' is not an IP address (IPv6 in brackets, such as [::1]); " + form + ".");
  }
  if (ip.is_unspecified()) {
    throw UsageError("--listen: " + address.host +
                     " would serve the screen on every network of this machine; name one of its "
                     "addresses instead (127.0.0.1 keeps it to this machine).");
  }
  address.loopback = ip.is_loopback();
  return address;
}

std::string ExposedWarning(const ListenAddress& address, uint16_t port) {
  return "prncfg: warning: the screen is served on " + address.host + ":" + std::to_string(port) +
         ", beyond this machine: anyone who can reach that address and has the token can change "
         "the printer.";
}

}  // namespace prncfg::ui
