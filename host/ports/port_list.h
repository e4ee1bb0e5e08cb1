// The printer ports this machine has, as URIs a user can pass to --port: the
// backend finds them (linux/: sysfs, windows/: the registry and SetupAPI),
// the portable part orders them and writes the list.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace prncfg::host {

struct PortListing {
  std::string uri;          // "serial:/dev/ttyUSB0", "usblp:/dev/usb/lp0", "serial:COM3"
  std::string description;  // one line: "Acme Corp. USB-Serial (USB 1234:5678)"
};

// The system's list of ports could not be read at all.
class PortListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ports, serial ones first, each kind in the order of its device numbers
// (ttyS2 before ttyS10); a port whose URI would hold a blank or a control
// character is left out. Throws PortListError.
std::vector<PortListing> ListPorts();

// One line per port, "URI<TAB>description\n"; control characters of a
// description (which comes from the device) are replaced by spaces.
std::string FormatPortList(const std::vector<PortListing>& ports);

// Made by the backend: the ports in any order. Throws PortListError.
std::vector<PortListing> FindSystemPorts();

}  // namespace prncfg::host
