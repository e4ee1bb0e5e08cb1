// The portable half of the port list: the order, and the lines.
#include "ports/port_list.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace prncfg::host {
namespace {

// "serial:/dev/ttyS10" sorts as ("serial:/dev/ttyS", 10): a device's number
// is compared as a number, so the list reads in the order a user counts.
std::tuple<bool, std::string, unsigned long, std::string> SortKey(const std::string& uri) {
  size_t end = uri.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(uri[end - 1])) != 0) --end;
  const std::string digits = uri.substr(end);
  unsigned long number = 0;
  for (char c : digits.substr(0, 9)) number = number * 10 + static_cast<unsigned long>(c - '0');
  return {uri.rfind("serial:", 0) != 0, uri.substr(0, end), number, digits};
}

}  // namespace

std::vector<PortListing> ListPorts() {
  std::vector<PortListing> ports = FindSystemPorts();
  std::sort(ports.begin(), ports.end(), [](const PortListing& a, const PortListing& b) {
    return SortKey(a.uri) < SortKey(b.uri);
  });
  ports.erase(
      std::unique(ports.begin(), ports.end(),
                  [](const PortListing& a, const PortListing& b) { return a.uri == b.uri; }),
      ports.end());
  return ports;
}

std::string FormatPortList(const std::vector<PortListing>& ports) {
  std::string text;
  for (const PortListing& port : ports) {
    std::string description = port.description;
    for (char& c : description) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    text += port.uri + "\t" + description + "\n";
  }
  return text;
}

}  // namespace prncfg::host
