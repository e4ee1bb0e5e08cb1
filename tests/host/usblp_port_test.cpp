// The usblp: port: a pty stands in for the USB printer node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include "port_test_support.h"

namespace prncfg::host::port_test {
namespace {

TEST(UsbPrinterPort, TalksOverADeviceNode) {
  auto line = ServedLine::Pty();
  // A USB printer node takes no line settings; a pty in raw mode stands in
  // for it.
  {
    const int fd = ::open(line->device().c_str(), O_RDWR | O_NOCTTY);
    termios mode{};
    ::tcgetattr(fd, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(fd, TCSANOW, &mode);
    ::close(fd);
  }
  auto connection = OpenConnection("usblp:" + line->device(), WithTimeout(1000));
  WriteAll(*connection, kReadSwitch1);
  EXPECT_EQ(CollectReply(*connection).bytes, SwitchReply("00000000"));
}

}  // namespace
}  // namespace prncfg::host::port_test
