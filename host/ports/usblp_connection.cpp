// A USB printer-class device node (for example /dev/usb/lp0): plain reads and
// writes on the node; the kernel's driver does the USB transfers.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "connection_kinds.h"
#include "fd_connection.h"

namespace prncfg::host {

std::unique_ptr<Connection> OpenUsbPrinter(const std::string& device,
                                           const ConnectionOptions& options) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw ConnectionError(ConnectionError::Kind::kOpenFailed,
                          "Cannot open the USB printer " + device + ": " + ErrnoText(error) + ".");
  }
  return std::make_unique<FdConnection>(fd, device, options, kPacketQuietGap);
}

}  // namespace prncfg::host
