// The ports of a Linux machine, from sysfs: every tty with a device behind it
// (USB serial adapters, on-board and other UARTs; virtual consoles and ptys
// have none) and every USB printer-class node of the usbmisc class.
//
// PRNCFG_PORT_LIST_ROOT, when set, names a folder that stands in for / while
// sysfs is read. It exists for the tests, which build a fake sysfs there; the
// URIs listed still name /dev.
#include "ports/port_list.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "ports/linux/fd_stream.h"

namespace prncfg::host {
namespace {

std::string SysfsRoot() {
  const char* root = ::getenv("PRNCFG_PORT_LIST_ROOT");
  std::string result = root != nullptr ? root : "";
  while (!result.empty() && result.back() == '/') result.pop_back();
  return result;
}

// The entries of a folder (without . and ..); none when it does not exist.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) return names;
    throw PortListError("Cannot read " + folder + ": " + ErrnoText(errno) + ".");
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A sysfs attribute's first line without its trailing blanks; empty when
// there is none. Attributes are short: a longer one is cut.
std::string Attribute(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return "";
  if (line.size() > 128) line.resize(128);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
    line.pop_back();
  }
  return line;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// "Acme Corp. USB-Serial (USB 1234:5678)", from the USB device above a
// device's sysfs folder; empty when there is no USB device above it.
std::string UsbDescription(const std::string& root, const std::string& deviceLink,
                           const std::string& what) {
  std::string folder = RealPath(deviceLink);
  const std::string top = RealPath(root.empty() ? "/" : root);
  while (!folder.empty() && folder.size() > top.size() && folder != "/") {
    if (Exists(folder + "/idVendor")) {
      std::string names = Attribute(folder + "/manufacturer");
      const std::string product = Attribute(folder + "/product");
      if (!product.empty()) names += (names.empty() ? "" : " ") + product;
      const std::string ids = "(" + what + " " + Attribute(folder + "/idVendor") + ":" +
                              Attribute(folder + "/idProduct") + ")";
      return names.empty() ? ids : names + " " + ids;
    }
    folder = folder.substr(0, folder.rfind('/'));
  }
  return "";
}

std::string LinkName(const std::string& link) {
  const std::string target = RealPath(link);
  const size_t slash = target.rfind('/');
  return slash == std::string::npos ? "" : target.substr(slash + 1);
}

void AddSerialPorts(const std::string& root, std::vector<PortListing>& ports) {
  const std::string classFolder = root + "/sys/class/tty";
  for (const std::string& name : Entries(classFolder)) {
    const std::string folder = classFolder + "/" + name;
    const std::string device = folder + "/device";
    if (!Exists(device)) continue;  // a virtual console, a pty: no port behind it
    // The serial core keeps a tty for every UART slot it was told of; one
    // that no hardware answered has the type 0 (unknown) and cannot carry
    // a byte.
    if (Exists(folder + "/type") && Attribute(folder + "/type") == "0") continue;
    std::string description = UsbDescription(root, device, "USB");
    if (description.empty() && Exists(folder + "/type")) {
      // A UART of the serial core: on the board or on a card.
      description = "On-board serial port";
    } else if (description.empty()) {
      const std::string driver = LinkName(device + "/driver");
      description = driver.empty() ? "Serial port" : "Serial port (" + driver + ")";
    }
    ports.push_back({"serial:/dev/" + name, description});
  }
}

void AddUsbPrinters(const std::string& root, std::vector<PortListing>& ports) {
  const std::string classFolder = root + "/sys/class/usbmisc";
  for (const std::string& name : Entries(classFolder)) {
    if (name.rfind("lp", 0) != 0) continue;  // the class also holds other USB nodes
    std::string description =
        UsbDescription(root, classFolder + "/" + name + "/device", "USB printer");
    if (description.empty()) description = "USB printer";
    ports.push_back({"usblp:/dev/usb/" + name, description});
  }
}

}  // namespace

std::vector<PortListing> FindSystemPorts() {
  const std::string root = SysfsRoot();
  std::vector<PortListing> ports;
  AddSerialPorts(root, ports);
  AddUsbPrinters(root, ports);
  return ports;
}

}  // namespace prncfg::host
