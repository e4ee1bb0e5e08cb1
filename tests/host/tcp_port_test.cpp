// The tcp: port on 127.0.0.1 against a peer the test drives by hand: bursts,
// stale bytes, a full send buffer, a closed or reset peer, and the
// PortInterface binding over it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loopback_listener.h"
#include "port_test_support.h"
#include "ports/port_binding.h"

namespace prncfg::host::port_test {
namespace {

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
}  // namespace prncfg::host::port_test
