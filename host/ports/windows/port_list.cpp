// The COM ports of a Windows machine: every serial port the system has
// mapped (HARDWARE\DEVICEMAP\SERIALCOMM: one value per port, its data the
// COM name), named as the Device Manager names them (the friendly name of
// the Ports class device whose PortName it is), or by its device when no
// such device exists (a port without a Plug and Play device, Wine's).
#include "ports/port_list.h"

// SetupAPI's header needs the parts of windows.h that the lean build leaves
// out (GUIDs, the common controls); this file uses no Winsock.
#undef WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <setupapi.h>

#include <map>
#include <string>

#include "files/windows/system_error.h"

namespace prncfg::host {
namespace {

// The Ports (COM and LPT) device class, {4D36E978-E325-11CE-BFC1-08002BE10318}.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// A string value of an open key; empty when there is none.
std::string StringValue(HKEY key, const char* name) {
  char data[256];
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return "";
  }
  data[size < sizeof data ? size : sizeof data - 1] = '\0';
  return data;
}

// COM name -> friendly name, for the Ports class devices present. A system
// without SetupAPI's view (or with no such device) gives none.
std::map<std::string, std::string> FriendlyNames() {
  std::map<std::string, std::string> names;
  const HDEVINFO devices = SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
    const HKEY key =
        SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    const std::string port = StringValue(key, "PortName");
    RegCloseKey(key);
    char friendly[256];
    DWORD size = 0;
    if (port.empty() || !SetupDiGetDeviceRegistryPropertyA(
                            devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                            reinterpret_cast<BYTE*>(friendly), sizeof friendly - 1, &size)) {
      continue;
    }
    friendly[size < sizeof friendly ? size : sizeof friendly - 1] = '\0';
    names[port] = friendly;
  }
  SetupDiDestroyDeviceInfoList(devices);
  return names;
}

}  // namespace

std::vector<PortListing> FindSystemPorts() {
  std::vector<PortListing> ports;
  HKEY key = nullptr;
  const LONG opened =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return ports;  // a machine without serial ports
  if (opened != ERROR_SUCCESS) {
    throw PortListError("Cannot read the system's list of serial ports: " +
                        SystemErrorText(static_cast<unsigned long>(opened)) + ".");
  }
  const std::map<std::string, std::string> friendly = FriendlyNames();
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameSize = sizeof name;
    char data[256];
    DWORD dataSize = sizeof data - 1;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, i, name, &nameSize, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) continue;  // a value too long for a COM name
    if (type != REG_SZ) continue;
    data[dataSize < sizeof data ? dataSize : sizeof data - 1] = '\0';
    const std::string port = data;
    if (port.empty()) continue;
    const auto found = friendly.find(port);
    ports.push_back({"serial:" + port, found != friendly.end()
                                           ? found->second
                                           : "Serial port (" + std::string(name) + ")"});
  }
  RegCloseKey(key);
  return ports;
}

}  // namespace prncfg::host
