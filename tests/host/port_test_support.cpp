// What the port tests share (port_test_support.h).
#include "port_test_support.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <chrono>
#include <thread>

#include "test_time.h"

namespace prncfg::host::port_test {

const Bytes kReadSwitch1 = {0x1D, 0x28, 0x45, 0x02, 0x00, 0x04, 0x01};

bool WaitFor(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + test::Scaled(std::chrono::seconds(5));
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

int Pending(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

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

std::optional<ConnectionError> OpenError(const std::string& uri, const ConnectionOptions& options) {
  try {
    OpenConnection(uri, options);
  } catch (const ConnectionError& error) {
    return error;
  }
  ADD_FAILURE() << "opened";
  return std::nullopt;
}

}  // namespace prncfg::host::port_test
