// A USB printer-class device node (for example /dev/usb/lp0): plain reads and
// writes on the node; the kernel's driver does the USB transfers.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "ports/backend.h"
#include "ports/linux/fd_stream.h"

namespace prncfg::host {

const bool kHasUsbPrinterPorts = true;

std::unique_ptr<ByteStream> OpenUsbPrinterStream(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw ConnectionError(ConnectionError::Kind::kOpenFailed,
                          "Cannot open the USB printer " + device + ": " + ErrnoText(error) + ".",
                          OpenFailureCause(error));
  }
  return std::make_unique<FdStream>(fd, FdKind::kDevice);
}

}  // namespace prncfg::host
