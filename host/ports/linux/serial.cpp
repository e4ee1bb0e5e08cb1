// A serial port through POSIX termios: 8 data bits, no parity, one stop bit,
// no flow control, raw (no echo, no translation of CR or LF, no special
// characters), so the printer's bytes pass unchanged.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "ports/backend.h"
#include "ports/linux/fd_stream.h"

namespace prncfg::host {
namespace {

struct SpeedEntry {
  uint32_t baud;
  speed_t speed;
};

// termios names each speed of kSerialSpeeds by its own constant.
constexpr SpeedEntry kSpeeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

class SerialStream : public FdStream {
 public:
  using FdStream::FdStream;
  void DropPendingInput() override { ::tcflush(fd(), TCIFLUSH); }
};

[[noreturn]] void OpenFailed(const std::string& message, int error) {
  throw ConnectionError(ConnectionError::Kind::kOpenFailed, message, OpenFailureCause(error));
}

}  // namespace

const char* const kSerialDeviceExample = "/dev/ttyUSB0";
const char* const kSerialDeviceForm = "DEVICE";

std::unique_ptr<ByteStream> OpenSerialStream(const std::string& device, uint32_t baud) {
  speed_t speed = B0;
  for (const auto& entry : kSpeeds) {
    if (entry.baud == baud) speed = entry.speed;
  }
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    OpenFailed("Cannot open the serial port " + device + ": " + ErrnoText(error) + ".", error);
  }
  // Owned from here on, so every failure below closes it.
  auto stream = std::make_unique<SerialStream>(fd, FdKind::kTerminal);
  termios mode{};
  if (::tcgetattr(fd, &mode) != 0) {
    // Any node that opens but is no terminal: its cause is what it is, not
    // a missing device.
    OpenFailed(device + " is not a serial port: " + ErrnoText(errno) + ".", 0);
  }
  ::cfmakeraw(&mode);
  mode.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
  mode.c_cflag |= CS8 | CLOCAL | CREAD;
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  ::cfsetispeed(&mode, speed);
  ::cfsetospeed(&mode, speed);
  if (::tcsetattr(fd, TCSANOW, &mode) != 0) {
    const int error = errno;
    OpenFailed("Cannot set " + device + " to " + std::to_string(baud) +
                   " baud, 8N1, raw: " + ErrnoText(error) + ".",
               error);
  }
  // Whatever the line held before this connection is not a reply to it.
  ::tcflush(fd, TCIOFLUSH);
  return stream;
}

}  // namespace prncfg::host
