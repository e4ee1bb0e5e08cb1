// The port connections over real parts: URIs, a serial port on a real pty, a
// USB printer node (a pty stands in for the device node), TCP on 127.0.0.1,
// the in-process virtual printer, and the PortInterface binding.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "loopback_listener.h"
#include "ports/connection.h"
#include "ports/port_binding.h"
#include "ports/sim_connection.h"
#include "printer_bytes.h"
#include "served_line.h"
#include "test_time.h"

namespace prncfg::host {
namespace {

using namespace prncfg::test;  // the printer's bytes: kEnter, ReadRequest, SwitchReply, ...
using Clock = std::chrono::steady_clock;
using testing::ServedLine;

const Bytes kReadSwitch1 = {0x1D, 0x28, 0x45, 0x02, 0x00, 0x04, 0x01};

// Waits, up to a generous deadline, until `ready` holds; false when it never
// did. Used instead of sleeping for a guessed time.
bool WaitFor(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + test::Scaled(std::chrono::seconds(5));
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// Bytes waiting to be read on `fd` (FIONREAD).
int Pending(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// True once the other end has taken in every byte sent on socket `fd`: the
// send queue holds nothing unacknowledged (SIOCOUTQ).
bool Delivered(int fd) {
  int queued = 0;
  return ::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued == 0;
}

ConnectionOptions WithTimeout(int ms) {
  ConnectionOptions options;
  options.timeoutMs = ms;
  return options;
}

void WriteAll(Connection& connection, const Bytes& bytes) {
  uint32_t written = 0;
  ASSERT_EQ(connection.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written),
            PRNCFG_PORT_OK);
  ASSERT_EQ(written, bytes.size());
}

// Reads the way the library collects a reply: up to 16 reads, ending at a
// read whose last byte is NUL, or at an empty read once something came.
struct Reply {
  Bytes bytes;
  int reads = 0;
  PortStatus last = PRNCFG_PORT_OK;
};
Reply CollectReply(Connection& connection) {
  Reply reply;
  uint8_t block[128];
  while (reply.reads < 16) {
    uint32_t received = 0;
    reply.last = connection.Read(block, sizeof block, &received);
    ++reply.reads;
    reply.bytes.insert(reply.bytes.end(), block, block + received);
    if (reply.last != PRNCFG_PORT_OK && reply.last != PRNCFG_PORT_NO_DATA) break;
    if (received > 0 && reply.last == PRNCFG_PORT_OK && block[received - 1] == 0) break;
    if (received == 0 && reply.last == PRNCFG_PORT_OK) break;
    if (reply.last == PRNCFG_PORT_NO_DATA && !reply.bytes.empty()) break;
  }
  return reply;
}

// What OpenConnection throws for `uri`; none, with a failure of the test,
// when the URI opens.
std::optional<ConnectionError> OpenError(const std::string& uri,
                                         const ConnectionOptions& options = {}) {
  try {
    OpenConnection(uri, options);
  } catch (const ConnectionError& error) {
    return error;
  }
  ADD_FAILURE() << "opened";
  return std::nullopt;
}

TEST(ConnectionUri, AControlCharacterIsRefusedWithoutEchoingIt) {
  for (const char* uri : {"serial:/dev/tty\x1b[2JS0", "tcp:printer\n", "sim:\x7f"}) {
    SCOPED_TRACE(uri);
    const auto error = OpenError(uri);
    if (!error) continue;
    EXPECT_EQ(error->kind(), ConnectionError::Kind::kBadUri);
    for (const char c : std::string(error->what())) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
  }
}

TEST(ConnectionUri, MalformedUrisAreUsageErrors) {
  const char* const cases[] = {
      "",
      "sim",
      "/dev/ttyS0",
      "lpt:1",
      "serial:",
      "serial:?baud=9600",
      "serial:/dev/ttyS0?baud=1234",
      "serial:/dev/ttyS0?baud=",
      "serial:/dev/ttyS0?speed=9600",
      "usblp:",
      "usblp:/dev/usb/lp0?baud=9600",
      "tcp:",
      "tcp::9100",
      "tcp:printer:",
      "tcp:printer:0",
      "tcp:printer:65536",
      "tcp:printer:91x",
      "tcp:[::1",
      "tcp:[::1]9100",
      "tcp:printer?x=1",
      "sim:?bogus",
      "sim:?silent=1",
      "sim:?ignore-set=1",
      "sim:?busy",
      "sim:?busy=x",
      "sim:?busy=-1",
      "sim:?chunk=0",
      "sim:?garble",
      "sim:?garble=all",
      "sim:?switches=0",
      "sim:?switches=256",
      "sim:?baud=9600&",
  };
  for (const char* uri : cases) {
    SCOPED_TRACE(uri);
    const auto error = OpenError(uri);
    if (!error) continue;
    EXPECT_EQ(error->kind(), ConnectionError::Kind::kBadUri);
    EXPECT_NE(std::string(error->what()).find(std::string("'") + uri + "'"), std::string::npos)
        << error->what();
  }
}

// A NUL would cut the name short at the system call (sim:a\0b would save to
// "a"); a URI that holds one, or any control character, is malformed.
TEST(ConnectionUri, ControlCharactersAreMalformed) {
  const std::string cases[] = {std::string("sim:a\0b", 7), std::string("serial:/dev/ttyS0\0", 18),
                               "tcp:host\r", "usblp:/dev/usb/lp0\x1b[2J"};
  for (const std::string& uri : cases) {
    SCOPED_TRACE(::testing::PrintToString(uri));
    const auto error = OpenError(uri);
    if (!error) continue;
    EXPECT_EQ(error->kind(), ConnectionError::Kind::kBadUri);
    EXPECT_NE(std::string(error->what()).find("control character"), std::string::npos)
        << error->what();
  }
}

TEST(ConnectionUri, DevicesThatCannotBeOpenedAreNamedWithTheReason) {
  char dir[] = "/tmp/prncfg-bad-state-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string badState = std::string(dir) + "/state.json";
  std::ofstream(badState) << "{";
  const int port = ClosedLoopbackPort();
  using Cause = ConnectionError::Cause;
  struct Case {
    std::string uri;
    std::vector<std::string> words;
    Cause cause;
  };
  const Case cases[] = {
      {"serial:/nonexistent/ttyX", {"/nonexistent/ttyX", "No such file"}, Cause::kNotFound},
      {"serial:/dev/null", {"/dev/null", "not a serial port"}, Cause::kOther},
      {"serial:" + std::string(dir), {dir, "Is a directory"}, Cause::kOther},
      {"usblp:/nonexistent/lp0", {"/nonexistent/lp0", "No such file"}, Cause::kNotFound},
      {"tcp:127.0.0.1:" + std::to_string(port),
       {"127.0.0.1:" + std::to_string(port), "refused"},
       Cause::kRefused},
      {"sim:" + badState, {badState, "not valid JSON"}, Cause::kOther},
  };
  for (const auto& [uri, words, cause] : cases) {
    SCOPED_TRACE(uri);
    const auto error = OpenError(uri, WithTimeout(1000));
    if (!error) continue;
    EXPECT_EQ(error->kind(), ConnectionError::Kind::kOpenFailed);
    EXPECT_EQ(error->cause(), cause);
    for (const std::string& word : words) {
      EXPECT_NE(std::string(error->what()).find(word), std::string::npos) << error->what();
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(SimPort, QueryOptionsReachThePrinter) {
  auto connection = OpenConnection(
      "sim:?switches=12&busy=2&baud=9600&chunk=3&chunk-gap-ms=4&garble=no-nul&noack&silent&"
      "ignore-set",
      {});
  auto* sim = dynamic_cast<SimConnection*>(connection.get());
  ASSERT_NE(sim, nullptr);
  const SimFaults& faults = sim->Printer().Faults();
  EXPECT_EQ(sim->Printer().SwitchCount(), 12);
  EXPECT_EQ(faults.busyWrites, 2);
  EXPECT_EQ(faults.baud, 9600u);
  EXPECT_EQ(faults.chunk, 3u);
  EXPECT_EQ(faults.chunkGapMs, 4);
  EXPECT_EQ(faults.garble, GarbleMode::kNoNul);
  EXPECT_TRUE(faults.noAck);
  EXPECT_TRUE(faults.silent);
  EXPECT_TRUE(faults.ignoreSet);
  EXPECT_EQ(sim->Printer().StateFile(), "");
  auto plain = OpenConnection("sim:", {});
  EXPECT_EQ(dynamic_cast<SimConnection&>(*plain).Printer().SwitchCount(), 8);
}

// A spell of two busy writes that take nothing, then a write that takes
// everything and is answered.
void ExpectBusyTwiceThenTaken(Connection& connection) {
  uint32_t written = 99;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(connection.Write(kReadSwitch1.data(), 7, &written), PRNCFG_PORT_BUSY);
    EXPECT_EQ(written, 0u);
  }
  EXPECT_EQ(connection.Write(kReadSwitch1.data(), 7, &written), PRNCFG_PORT_OK);
  EXPECT_EQ(written, 7u);
  EXPECT_EQ(CollectReply(connection).bytes, SwitchReply("00000000"));
}

TEST(SimPort, BusyWritesAcceptNothingThenEverything) {
  ExpectBusyTwiceThenTaken(*OpenConnection("sim:?busy=2", {}));
}

// The spell starts at the printer's first acknowledgement of user setting
// mode: the enter command itself is taken, the writes after it are not.
TEST(SimPort, BusyAfterEnterStartsWithTheAcknowledgement) {
  auto connection = OpenConnection("sim:?busy-after-enter=2", {});
  WriteAll(*connection, kReadSwitch1);
  EXPECT_EQ(CollectReply(*connection).bytes, SwitchReply("00000000"));
  WriteAll(*connection, kEnter);
  EXPECT_EQ(CollectReply(*connection).bytes, kAck);
  ExpectBusyTwiceThenTaken(*connection);
  // Entering again starts no second spell.
  WriteAll(*connection, kEnter);
  EXPECT_EQ(CollectReply(*connection).bytes, kAck);
  uint32_t written = 0;
  EXPECT_EQ(connection->Write(kReadSwitch1.data(), 7, &written), PRNCFG_PORT_OK);
}

TEST(SimPort, TraceSeesEveryChunkBothWays) {
  std::vector<std::pair<TraceDirection, Bytes>> seen;
  ConnectionOptions options;
  options.trace = [&](TraceDirection direction, const uint8_t* bytes, size_t count) {
    seen.emplace_back(direction, Bytes(bytes, bytes + count));
  };
  auto connection = OpenConnection("sim:?chunk=6", options);
  WriteAll(*connection, kReadSwitch1);
  const Reply reply = CollectReply(*connection);
  ASSERT_EQ(reply.bytes, SwitchReply("00000000"));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(TraceDirection::kSent, kReadSwitch1));
  EXPECT_EQ(seen[1].first, TraceDirection::kReceived);
  EXPECT_EQ(seen[1].second.size(), 6u);
  EXPECT_EQ(seen[2].second.size(), 5u);
}

TEST(SimPort, PacedReplyArrivesInFewReadsAndStaleRepliesAreDiscarded) {
  auto connection = OpenConnection("sim:?baud=9600", WithTimeout(1000));
  WriteAll(*connection, kReadSwitch1);
  const auto start = Clock::now();
  const Reply reply = CollectReply(*connection);
  EXPECT_EQ(reply.bytes, SwitchReply("00000000"));
  EXPECT_LE(reply.reads, 3);
  // Eleven characters at 9600 baud take 11.5 ms on the line.
  EXPECT_GE(Clock::now() - start, std::chrono::microseconds(11000));

  WriteAll(*connection, kReadSwitch1);
  connection->DiscardInput();
  const Reply nothing = CollectReply(*connection);
  EXPECT_TRUE(nothing.bytes.empty());
}

// The silent printer, on every kind of line: the library's sixteen reads end
// after about one timeout, not sixteen.
void ExpectSilenceReportedAfterTheTimeout(Connection& connection, int timeoutMs) {
  WriteAll(connection, kReadSwitch1);
  const auto start = Clock::now();
  const Reply reply = CollectReply(connection);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(reply.reads, 16);
  EXPECT_EQ(reply.last, PRNCFG_PORT_NO_DATA);
  EXPECT_TRUE(reply.bytes.empty());
  EXPECT_GE(elapsed, std::chrono::milliseconds(timeoutMs) * 9 / 10);
  EXPECT_LT(elapsed, std::chrono::milliseconds(timeoutMs + test::ScaledMs(2 * timeoutMs)));
}

TEST(SilentPrinter, ReportedAfterAboutTheTimeout) {
  constexpr int kTimeoutMs = 300;
  {
    SCOPED_TRACE("sim");
    auto connection = OpenConnection("sim:?silent", WithTimeout(kTimeoutMs));
    ExpectSilenceReportedAfterTheTimeout(*connection, kTimeoutMs);
  }
  SimOptions silent;
  silent.faults.silent = true;
  for (auto serve : {&ServedLine::Pty, &ServedLine::Tcp}) {
    auto line = serve(silent);
    SCOPED_TRACE(line->uri());
    auto connection = OpenConnection(line->uri(), WithTimeout(kTimeoutMs));
    ExpectSilenceReportedAfterTheTimeout(*connection, kTimeoutMs);
  }
}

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

// A listening socket on 127.0.0.1 whose accepted peer the test drives by hand.
class TcpPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = OpenConnection(listener_.uri(), WithTimeout(500));
    peer_ = ::accept(listener_.fd(), nullptr, nullptr);
    ASSERT_GE(peer_, 0);
  }
  void TearDown() override {
    connection_.reset();
    if (peer_ >= 0) ::close(peer_);
  }
  void PeerSends(const Bytes& bytes) {
    ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  Bytes PeerReceives(size_t count) {
    Bytes bytes(count);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::recv(peer_, bytes.data() + done, count - done, 0);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }

  LoopbackListener listener_;
  int peer_ = -1;
  std::unique_ptr<Connection> connection_;
};

TEST_F(TcpPeer, ReplyInTwoBurstsIsOneRead) {
  WriteAll(*connection_, kReadSwitch1);
  EXPECT_EQ(PeerReceives(7), kReadSwitch1);
  const Bytes reply = SwitchReply("10000000");
  std::thread peer([&] {
    PeerSends(Bytes(reply.begin(), reply.begin() + 4));
    // Two bursts: the second leaves once the first has arrived.
    EXPECT_TRUE(WaitFor([&] { return Delivered(peer_); }));
    PeerSends(Bytes(reply.begin() + 4, reply.end()));
  });
  const Reply got = CollectReply(*connection_);
  peer.join();
  EXPECT_EQ(got.bytes, reply);
  EXPECT_LE(got.reads, 2);
}

TEST_F(TcpPeer, StaleBytesAreDiscarded) {
  PeerSends({0x37, 0x21, 0x31});
  // The stale bytes are in the connection's socket buffer once delivered.
  ASSERT_TRUE(WaitFor([&] { return Delivered(peer_); }));
  connection_->DiscardInput();
  PeerSends(kAck);
  EXPECT_EQ(CollectReply(*connection_).bytes, kAck);
}

TEST_F(TcpPeer, FullSendBufferIsBusyWithTheBytesTaken) {
  // The peer reads nothing, so the kernel's buffers fill up.
  const Bytes big(16 << 20, 0x41);
  uint32_t written = 0;
  const PortStatus status =
      connection_->Write(big.data(), static_cast<uint32_t>(big.size()), &written);
  EXPECT_EQ(status, PRNCFG_PORT_BUSY);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, big.size());
  EXPECT_TRUE(connection_->IsOpen());
}

TEST_F(TcpPeer, ClosedPeerFailsAndClosesTheConnection) {
  ::close(peer_);
  peer_ = -1;
  uint8_t block[128];
  uint32_t received = 0;
  EXPECT_EQ(connection_->Read(block, sizeof block, &received), PRNCFG_PORT_IO_ERROR);
  EXPECT_EQ(received, 0u);
  EXPECT_FALSE(connection_->IsOpen());
  uint32_t written = 0;
  EXPECT_EQ(connection_->Write(kReadSwitch1.data(), 7, &written), PRNCFG_PORT_NOT_OPEN);
}

TEST_F(TcpPeer, WritesToAResetPeerFail) {
  // SO_LINGER 0 makes the close send a reset.
  const linger reset{1, 0};
  ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(peer_);
  peer_ = -1;
  PortStatus status = PRNCFG_PORT_OK;
  for (int i = 0; i < 20 && status == PRNCFG_PORT_OK; ++i) {
    uint32_t written = 0;
    status = connection_->Write(kReadSwitch1.data(), 7, &written);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(status, PRNCFG_PORT_IO_ERROR);
  EXPECT_FALSE(connection_->IsOpen());
}

TEST_F(TcpPeer, BindingRoutesThePortFunctionsAndDropsTheHandleOnClose) {
  PortBinding binding(*connection_);
  PortInterface* port = binding.port();
  ASSERT_NE(port->handle, 0u);
  EXPECT_EQ(port->writeCheck(), PRNCFG_PORT_OK);
  uint32_t written = 0;
  EXPECT_EQ(port->write(kReadSwitch1.data(), 7, &written, PRNCFG_TIMEOUT_INFINITE), PRNCFG_PORT_OK);
  EXPECT_EQ(written, 7u);
  EXPECT_EQ(PeerReceives(7), kReadSwitch1);

  // A nested binding takes over and hands back on destruction.
  {
    auto sim = OpenConnection("sim:", {});
    PortBinding inner(*sim);
    EXPECT_EQ(inner.port()->write(kReadSwitch1.data(), 7, &written, PRNCFG_TIMEOUT_INFINITE),
              PRNCFG_PORT_OK);
    uint8_t block[128];
    uint32_t received = 0;
    EXPECT_EQ(port->read(block, sizeof block, &received, PRNCFG_TIMEOUT_INFINITE), PRNCFG_PORT_OK);
    EXPECT_EQ(Bytes(block, block + received), SwitchReply("00000000"));
  }

  PeerSends({0x37, 0x20});  // stale, before the preparation command
  ASSERT_TRUE(WaitFor([&] { return Delivered(peer_); }));
  port->prepareHook();
  ::close(peer_);
  peer_ = -1;
  uint8_t block[128];
  uint32_t received = 0;
  EXPECT_EQ(port->read(block, sizeof block, &received, PRNCFG_TIMEOUT_INFINITE),
            PRNCFG_PORT_IO_ERROR);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(port->handle, 0u);
  EXPECT_EQ(port->writeCheck(), PRNCFG_PORT_NOT_OPEN);
}

}  // namespace
}  // namespace prncfg::host
