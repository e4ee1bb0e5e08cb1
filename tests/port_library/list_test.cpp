// PrncfgPortList against a fake sysfs built in a folder that stands in for /
// (PRNCFG_PORT_LIST_ROOT): USB serial adapters and printers named from their
// USB device, on-board UARTs that exist, the phantom ones and virtual
// consoles left out, the numbers in order; and the buffer's contract.
#include <gtest/gtest.h>
#include <prncfg_port.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("prncfg-port-list-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "sys/class/tty");
    ::setenv("PRNCFG_PORT_LIST_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("PRNCFG_PORT_LIST_ROOT");
    fs::remove_all(root_);
  }

  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  // A link as sysfs makes them: relative, from `link` to `target` (both
  // under the root).
  void Link(const fs::path& link, const fs::path& target) {
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(fs::relative(target, link.parent_path()), link);
  }
  fs::path UsbDevice(const std::string& name, const std::string& vendor, const std::string& product,
                     const std::string& maker, const std::string& model) {
    const fs::path device = root_ / "sys/devices/pci0000:00/0000:00:14.0/usb1" / name;
    Write(device / "idVendor", vendor);
    Write(device / "idProduct", product);
    if (!maker.empty()) Write(device / "manufacturer", maker);
    if (!model.empty()) Write(device / "product", model);
    return device;
  }
  // /sys/class/tty/NAME, its device link to `device`, and its own attributes.
  void Tty(const std::string& name, const fs::path& device, const std::string& type = "") {
    const fs::path folder = device / "tty" / name;
    fs::create_directories(folder);
    Link(folder / "device", device);
    if (!type.empty()) Write(folder / "type", type);
    Link(root_ / "sys/class/tty" / name, folder);
  }
  std::string List(int32_t* count = nullptr) {
    uint32_t needed = 0;
    const int32_t result = PrncfgPortList(nullptr, 0, &needed);
    EXPECT_GE(result, 0);
    std::string text(needed, '#');
    EXPECT_EQ(PrncfgPortList(text.data(), needed, nullptr), result);
    EXPECT_EQ(text.back(), '\0');
    text.pop_back();
    EXPECT_EQ(std::strlen(text.c_str()), text.size());
    if (count != nullptr) *count = result;
    return text;
  }

  fs::path root_;
};

TEST_F(FakeSysfs, ListsThePortsThatExist) {
  const fs::path adapter = UsbDevice("1-1", "1234", "5678", "Acme Corp.", "USB-Serial\tController");
  Tty("ttyUSB0", adapter / "1-1:1.0/ttyUSB0");
  const fs::path modem = UsbDevice("1-2", "2341", "0043", "", "Uno");
  Tty("ttyACM0", modem / "1-2:1.0");
  const fs::path platform = root_ / "sys/devices/platform/serial8250";
  fs::create_directories(root_ / "sys/bus/platform/drivers/serial8250");
  Link(platform / "driver", root_ / "sys/bus/platform/drivers/serial8250");
  Tty("ttyS0", platform, "4");
  Tty("ttyS1", platform, "0");  // a UART slot no hardware answered
  Tty("ttyS10", platform, "4");
  Tty("ttyS2", platform, "4");
  const fs::path amba = root_ / "sys/devices/platform/soc/fe201000.serial";
  fs::create_directories(root_ / "sys/bus/amba/drivers/uart-pl011");
  Link(amba / "driver", root_ / "sys/bus/amba/drivers/uart-pl011");
  Tty("ttyAMA0", amba);
  fs::create_directories(root_ / "sys/devices/virtual/tty/tty0");
  Link(root_ / "sys/class/tty/tty0", root_ / "sys/devices/virtual/tty/tty0");
  const fs::path printer = UsbDevice("1-3", "0dd4", "0205", "Thermo", "Receipt 80");
  const fs::path lp = printer / "1-3:1.0/usbmisc/lp0";
  fs::create_directories(lp);
  Link(lp / "device", printer / "1-3:1.0");
  Link(root_ / "sys/class/usbmisc/lp0", lp);
  const fs::path hid = root_ / "sys/devices/virtual/usbmisc/hiddev0";
  fs::create_directories(hid);
  Link(root_ / "sys/class/usbmisc/hiddev0", hid);

  int32_t count = 0;
  EXPECT_EQ(List(&count),
            "serial:/dev/ttyACM0\tUno (USB 2341:0043)\n"
            "serial:/dev/ttyAMA0\tSerial port (uart-pl011)\n"
            "serial:/dev/ttyS0\tOn-board serial port\n"
            "serial:/dev/ttyS2\tOn-board serial port\n"
            "serial:/dev/ttyS10\tOn-board serial port\n"
            "serial:/dev/ttyUSB0\tAcme Corp. USB-Serial Controller (USB 1234:5678)\n"
            "usblp:/dev/usb/lp0\tThermo Receipt 80 (USB printer 0dd4:0205)\n");
  EXPECT_EQ(count, 7);
}

TEST_F(FakeSysfs, ANameThatCannotBeAUriIsLeftOut) {
  const fs::path platform = root_ / "sys/devices/platform/serial8250";
  Tty("ttyS0", platform, "4");
  Tty("tty S\n1", platform, "4");
  EXPECT_EQ(List(), "serial:/dev/ttyS0\tOn-board serial port\n");
}

TEST_F(FakeSysfs, NoPortsIsAnEmptyList) {
  int32_t count = -1;
  EXPECT_EQ(List(&count), "");
  EXPECT_EQ(count, 0);
}

TEST_F(FakeSysfs, AShortBufferGetsWholeLines) {
  const fs::path platform = root_ / "sys/devices/platform/serial8250";
  Tty("ttyS0", platform, "4");
  Tty("ttyS1", platform, "4");
  const std::string line = "serial:/dev/ttyS0\tOn-board serial port\n";
  for (uint32_t size :
       {1u, 5u, static_cast<uint32_t>(line.size()), static_cast<uint32_t>(line.size() + 1),
        static_cast<uint32_t>(line.size() + 9)}) {
    SCOPED_TRACE(size);
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    uint32_t needed = 0;
    EXPECT_EQ(PrncfgPortList(buffer, size, &needed), 2);
    EXPECT_EQ(needed, 2 * line.size() + 1);
    EXPECT_EQ(std::string(buffer), size > line.size() ? line : "");
    EXPECT_EQ(buffer[size], '#');
  }
  EXPECT_EQ(PrncfgPortList(nullptr, 4, nullptr), PRNCFG_PORT_ERR_ARGUMENT);
}

}  // namespace
