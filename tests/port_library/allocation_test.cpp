// libprncfg-port with every allocation failed in turn: each open, of the
// virtual printer and of a live TCP port, and the port list either succeed
// or give PRNCFG_PORT_ERR_MEMORY with its sentence and no port, and nothing
// escapes as an exception. Under AddressSanitizer (scripts/test --sanitize)
// every failed path is also checked for leaks. The operator new of this
// program replaces the library's, as the loader binds it first.
#include <gtest/gtest.h>
#include <prncfg_port.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "loopback_listener.h"

namespace {

// Allocations left before one fails; below 0, none fails.
std::atomic<long> gAllocationsLeft{-1};

void* Allocate(std::size_t size) {
  if (gAllocationsLeft.load() >= 0 && gAllocationsLeft.fetch_sub(1) == 0) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

// Fails the n-th allocation (from 0) of what runs until Disarm().
void Arm(long n) { gAllocationsLeft = n; }
// Whether an allocation was failed since Arm().
bool Disarm() { return gAllocationsLeft.exchange(-1) < 0; }

// Runs call(n), which arms the n-th allocation of its library call only, for
// n = 0, 1, ... until the call succeeds with no allocation failed; every
// earlier run must give PRNCFG_PORT_ERR_MEMORY. Returns how many allocations
// the library call makes.
template <typename Call>
long SweepAllocations(Call call) {
  for (long n = 0; n < 10000; ++n) {
    bool failedOne = false;
    const int32_t result = call(n, &failedOne);
    if (!failedOne) {
      EXPECT_GE(result, 0) << "with no allocation failed";
      return n;
    }
    EXPECT_EQ(result, PRNCFG_PORT_ERR_MEMORY) << "allocation " << n << " failed";
  }
  ADD_FAILURE() << "the call never succeeded";
  return -1;
}

int32_t OpenAndClose(const std::string& uri, long n, bool* failedOne) {
  PrncfgPort* port = nullptr;
  char message[256] = "untouched";
  Arm(n);
  const int32_t result = PrncfgPortOpen(uri.c_str(), 1000, &port, message, sizeof message);
  *failedOne = Disarm();
  if (result == PRNCFG_OK) {
    EXPECT_NE(port, nullptr);
    EXPECT_STREQ(message, "");
    PrncfgPortClose(&port);
  } else {
    EXPECT_EQ(port, nullptr);
    EXPECT_NE(std::strstr(message, "memory"), nullptr) << message;
  }
  return result;
}

TEST(PortAllocations, OpeningTheVirtualPrinter) {
  const std::string uri = "sim:?switches=12&busy=1";
  EXPECT_GT(
      SweepAllocations([&](long n, bool* failedOne) { return OpenAndClose(uri, n, failedOne); }),
      0);
}

TEST(PortAllocations, OpeningALiveTcpPort) {
  const prncfg::test::LoopbackListener listener(prncfg::test::LoopbackListener::Mode::kListening,
                                                SOCK_NONBLOCK);
  const std::string uri = listener.uri();
  EXPECT_GT(SweepAllocations([&](long n, bool* failedOne) {
              const int32_t result = OpenAndClose(uri, n, failedOne);
              // Take what the open connected, so the backlog never fills.
              const int peer = ::accept4(listener.fd(), nullptr, nullptr, SOCK_NONBLOCK);
              if (peer >= 0) ::close(peer);
              return result;
            }),
            0);
}

TEST(PortAllocations, ListingThePorts) {
  EXPECT_GT(SweepAllocations([](long n, bool* failedOne) {
              char buffer[4096];
              uint32_t needed = 0;
              Arm(n);
              const int32_t result = PrncfgPortList(buffer, sizeof buffer, &needed);
              *failedOne = Disarm();
              return result;
            }),
            0);
}

}  // namespace
