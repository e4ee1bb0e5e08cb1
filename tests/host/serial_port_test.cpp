// The serial: port over a real pty: paced replies, raw mode, and a read
// that ends at the reply's NUL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "port_test_support.h"

namespace prncfg::host::port_test {
namespace {

TEST(SerialPort, PacedRepliesOverARealPty) {
  SimOptions options;
  options.faults.baud = 9600;
  auto line = ServedLine::Pty(options);
  auto connection = OpenConnection(line->uri() + "?baud=9600", WithTimeout(1000));
  for (int round = 0; round < 3; ++round) {
    WriteAll(*connection, kReadSwitch1);
    const Reply reply = CollectReply(*connection);
    EXPECT_EQ(reply.bytes, SwitchReply("00000000"));
    // Not one read per byte: the reply is collected across its pacing.
    EXPECT_LE(reply.reads, 4);
  }
  // A reply that arrived after the exchange gave up is thrown away by the
  // next exchange's discard instead of being taken as its answer.
  WriteAll(*connection, kReadSwitch1);
  // A second descriptor of the terminal sees the same input queue: wait until
  // the whole reply has arrived there.
  const int probe = ::open(line->device().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(probe, 0);
  const bool arrived =
      WaitFor([&] { return Pending(probe) >= static_cast<int>(SwitchReply("00000000").size()); });
  ::close(probe);
  ASSERT_TRUE(arrived);
  connection->DiscardInput();
  WriteAll(*connection, kEnter);
  EXPECT_EQ(CollectReply(*connection).bytes, kAck);
}

// Bytes that a terminal in its default mode would change or act on (CR, LF,
// XON, XOFF, ^C, DEL, ^D) pass through unchanged in both directions.
TEST(SerialPort, RawModePassesEveryByteUnchanged) {
  int master = -1;
  int slave = -1;
  char name[128];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  auto connection = OpenConnection(std::string("serial:") + name, WithTimeout(500));
  const Bytes awkward = {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0x04, 0x1A, 0x00, 0xFF, 0x0A};
  WriteAll(*connection, awkward);
  Bytes atMaster;
  for (int i = 0; i < 50 && atMaster.size() < awkward.size(); ++i) {
    pollfd entry{master, POLLIN, 0};
    if (::poll(&entry, 1, 100) <= 0) break;
    uint8_t block[64];
    const ssize_t n = ::read(master, block, sizeof block);
    if (n > 0) atMaster.insert(atMaster.end(), block, block + n);
  }
  EXPECT_EQ(atMaster, awkward);
  ASSERT_EQ(::write(master, awkward.data(), awkward.size()), static_cast<ssize_t>(awkward.size()));
  Bytes atPort;
  uint8_t block[128];
  for (int i = 0; i < 5 && atPort.size() < awkward.size(); ++i) {
    uint32_t received = 0;
    connection->Read(block, sizeof block, &received);
    atPort.insert(atPort.end(), block, block + received);
  }
  EXPECT_EQ(atPort, awkward);
  // No echo: nothing the port received came back to the master.
  pollfd entry{master, POLLIN, 0};
  EXPECT_EQ(::poll(&entry, 1, 50), 0);
  connection.reset();
  ::close(slave);
  ::close(master);
}

// A read ends at the reply's last byte: once the bytes it has taken end in
// NUL it returns, without waiting for the quiet gap (12.5 ms at 1200 baud),
// so bytes that come right after belong to the next read.
TEST(SerialPort, ReadEndsAtAClosingNulWithoutWaitingForTheGap) {
  int master = -1;
  int slave = -1;
  char name[128];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  auto connection = OpenConnection(std::string("serial:") + name + "?baud=1200", WithTimeout(1000));
  const Bytes ack = {0x37, 0x20, 0x00};
  const Bytes after = {0x41, 0x42};
  std::atomic<bool> firstReadDone{false};
  std::thread peer([&] {
    ASSERT_EQ(::write(master, ack.data(), ack.size()), 3);
    // The next bytes follow as soon as the port has taken the reply: once
    // the terminal has held it and holds it no more, or the read is over.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    bool held = false;
    while (!firstReadDone && Clock::now() < deadline) {
      const int unread = Pending(slave);
      if (unread > 0) held = true;
      if (held && unread == 0) break;
      std::this_thread::yield();
    }
    ASSERT_EQ(::write(master, after.data(), after.size()), 2);
  });
  uint8_t block[128];
  uint32_t received = 0;
  EXPECT_EQ(connection->Read(block, sizeof block, &received), PRNCFG_PORT_OK);
  firstReadDone = true;
  peer.join();
  EXPECT_EQ(Bytes(block, block + received), ack);
  EXPECT_EQ(connection->Read(block, sizeof block, &received), PRNCFG_PORT_OK);
  EXPECT_EQ(Bytes(block, block + received), after);
  connection.reset();
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace prncfg::host::port_test
