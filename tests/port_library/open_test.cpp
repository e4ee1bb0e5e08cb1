// PrncfgPortOpen's failures through the shipped library: each bad URI and
// each target that cannot be opened gives its documented code, a sentence,
// no port, and nothing on the line; the argument checks and the message
// buffer's bounds; and a port that opens sends nothing until it is used.
#include <gtest/gtest.h>
#include <poll.h>
#include <prncfg_port.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "loopback_listener.h"

namespace {

using prncfg::test::ClosedLoopbackPort;

// A listening socket on 127.0.0.1 that notices any connection made to it.
class Listener {
 public:
  Listener() = default;
  ~Listener() {
    if (peer_ >= 0) ::close(peer_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::string uri() const { return socket_.uri(); }
  // Whether a client connected within waitMs.
  bool Connected(int waitMs) {
    pollfd entry{socket_.fd(), POLLIN, 0};
    if (::poll(&entry, 1, waitMs) != 1) return false;
    peer_ = ::accept(socket_.fd(), nullptr, nullptr);
    return peer_ >= 0;
  }
  // Whether the accepted client sent any byte within waitMs.
  bool Sent(int waitMs) {
    pollfd entry{peer_, POLLIN, 0};
    return ::poll(&entry, 1, waitMs) == 1;
  }

 private:
  prncfg::test::LoopbackListener socket_;
  int peer_ = -1;
};

class PortOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("prncfg-port-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

struct FailureCase {
  std::string uri;
  int32_t code;
};

TEST_F(PortOpen, FailuresGiveTheirCodeAndASentence) {
  Listener listener;
  const std::string live = listener.uri();
  const FailureCase cases[] = {
      {"", PRNCFG_PORT_ERR_URI},
      {"bogus:thing", PRNCFG_PORT_ERR_URI},
      {"serial:", PRNCFG_PORT_ERR_URI},
      {"serial:/dev/ttyUSB0?baud=1234", PRNCFG_PORT_ERR_URI},
      {"serial:/dev/tty\x01USB0", PRNCFG_PORT_ERR_URI},
      {"sim:?busy=many", PRNCFG_PORT_ERR_URI},
      {"sim:?frobnicate", PRNCFG_PORT_ERR_URI},
      // A bad option on a live host: refused before anything is connected.
      {live + "?baud=9600", PRNCFG_PORT_ERR_URI},
      {"tcp:127.0.0.1:99999", PRNCFG_PORT_ERR_URI},
      {"serial:/dev/prncfg-no-such-tty", PRNCFG_PORT_ERR_NOT_FOUND},
      {"usblp:/dev/usb/prncfg-no-such-lp", PRNCFG_PORT_ERR_NOT_FOUND},
      {"tcp:127.0.0.1:" + std::to_string(ClosedLoopbackPort()), PRNCFG_PORT_ERR_REFUSED},
      {"serial:" + folder_.string(), PRNCFG_PORT_ERR_OPEN},
      {"usblp:" + folder_.string(), PRNCFG_PORT_ERR_OPEN},
      {"sim:" + folder_.string(), PRNCFG_PORT_ERR_OPEN},
      {"serial:/dev/null", PRNCFG_PORT_ERR_OPEN},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.uri);
    PrncfgPort* port = nullptr;
    char message[256];
    std::memset(message, 'x', sizeof message);
    EXPECT_EQ(PrncfgPortOpen(c.uri.c_str(), 500, &port, message, sizeof message), c.code);
    EXPECT_EQ(port, nullptr);
    const std::string text(message);
    ASSERT_LT(text.size(), sizeof message);
    EXPECT_GT(text.size(), 10u);
    EXPECT_EQ(text.back(), '.') << text;
  }
  EXPECT_FALSE(listener.Connected(50));
}

TEST_F(PortOpen, AStateFileInUseIsRefused) {
  const std::string uri = "sim:" + (folder_ / "printer.json").string();
  PrncfgPort* holder = nullptr;
  ASSERT_EQ(PrncfgPortOpen(uri.c_str(), 100, &holder, nullptr, 0), PRNCFG_OK);
  PrncfgPort* second = nullptr;
  char message[256];
  EXPECT_EQ(PrncfgPortOpen(uri.c_str(), 100, &second, message, sizeof message),
            PRNCFG_PORT_ERR_REFUSED);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(std::string(message).find("in use"), std::string::npos) << message;
  PrncfgPortClose(&holder);
  EXPECT_EQ(PrncfgPortOpen(uri.c_str(), 100, &second, nullptr, 0), PRNCFG_OK);
  PrncfgPortClose(&second);
}

TEST_F(PortOpen, AFileThePortMayNotOpenIsAPermissionError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens any file";
  const auto node = folder_ / "locked";
  { std::ofstream(node.string()).put('x'); }
  std::filesystem::permissions(node, std::filesystem::perms::none);
  PrncfgPort* port = nullptr;
  EXPECT_EQ(PrncfgPortOpen(("usblp:" + node.string()).c_str(), 100, &port, nullptr, 0),
            PRNCFG_PORT_ERR_PERMISSION);
}

TEST(PortArguments, MissingArgumentsAndAPortInUse) {
  PrncfgPort* port = nullptr;
  char message[128];
  EXPECT_EQ(PrncfgPortOpen(nullptr, 0, &port, message, sizeof message), PRNCFG_PORT_ERR_ARGUMENT);
  EXPECT_NE(message[0], '\0');
  EXPECT_EQ(PrncfgPortOpen("sim:", 0, nullptr, message, sizeof message), PRNCFG_PORT_ERR_ARGUMENT);
  ASSERT_EQ(PrncfgPortOpen("sim:", 0, &port, nullptr, 0), PRNCFG_OK);
  PrncfgPort* const open = port;
  EXPECT_EQ(PrncfgPortOpen("sim:", 0, &port, message, sizeof message), PRNCFG_PORT_ERR_ARGUMENT);
  EXPECT_EQ(port, open);
  PrncfgPortClose(&port);
  EXPECT_EQ(port, nullptr);
  PrncfgPortClose(&port);
  PrncfgPortClose(nullptr);
  EXPECT_EQ(PrncfgPortRecord(nullptr), nullptr);
}

TEST(PortArguments, TheMessageIsBoundedAndAlwaysEnds) {
  for (uint32_t size : {0u, 1u, 2u, 17u}) {
    SCOPED_TRACE(size);
    char message[32];
    std::memset(message, '#', sizeof message);
    PrncfgPort* port = nullptr;
    EXPECT_EQ(PrncfgPortOpen("bogus:", 0, &port, message, size), PRNCFG_PORT_ERR_URI);
    if (size == 0) {
      EXPECT_EQ(message[0], '#');
    } else {
      EXPECT_EQ(std::strlen(message), size - 1);
    }
    EXPECT_EQ(message[size], '#');  // not a byte past the given size
  }
}

TEST(PortArguments, AClosedSlotIsNoLongerAPort) {
  PrncfgPort* port = nullptr;
  ASSERT_EQ(PrncfgPortOpen("sim:", 0, &port, nullptr, 0), PRNCFG_OK);
  PrncfgPort* const copy = port;
  ASSERT_NE(PrncfgPortRecord(port), nullptr);
  PrncfgPortClose(&port);
  EXPECT_EQ(PrncfgPortRecord(copy), nullptr);
  PrncfgPort* stale = copy;
  PrncfgPortClose(&stale);  // a second close through a copy is harmless
  EXPECT_EQ(stale, nullptr);
}

// A kept copy of a closed port's handle names nothing, also once the same
// slot holds the port opened next: closing it leaves that port open.
TEST(PortArguments, AClosedPortsHandleNeverNamesTheNextPort) {
  PrncfgPort* first = nullptr;
  ASSERT_EQ(PrncfgPortOpen("sim:", 0, &first, nullptr, 0), PRNCFG_OK);
  PrncfgPort* const copy = first;
  PrncfgPortClose(&first);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    PrncfgPort* next = nullptr;
    ASSERT_EQ(PrncfgPortOpen("sim:", 0, &next, nullptr, 0), PRNCFG_OK);
    EXPECT_NE(next, copy);
    EXPECT_EQ(PrncfgPortRecord(copy), nullptr);
    PrncfgPort* stale = copy;
    PrncfgPortClose(&stale);
    EXPECT_EQ(stale, nullptr);
    PortInterface* record = PrncfgPortRecord(next);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->writeCheck(), PRNCFG_PORT_OK);
    PrncfgPortClose(&next);
  }
  // Values that were never a handle.
  int local = 0;
  for (PrncfgPort* bogus :
       {reinterpret_cast<PrncfgPort*>(&local), reinterpret_cast<PrncfgPort*>(uintptr_t{1}),
        reinterpret_cast<PrncfgPort*>(~uintptr_t{0})}) {
    EXPECT_EQ(PrncfgPortRecord(bogus), nullptr);
    PrncfgPortClose(&bogus);
  }
}

// Failed opens, more of them than there are slots, give every slot back.
TEST(PortArguments, AFailedOpenGivesItsSlotBack) {
  // A malformed option, and a state file that is a folder.
  const std::string folder = "sim:" + std::filesystem::temp_directory_path().string();
  for (int i = 0; i < PRNCFG_PORT_MAX_OPEN + 1; ++i) {
    PrncfgPort* port = nullptr;
    EXPECT_EQ(PrncfgPortOpen("sim:?switches=0", 0, &port, nullptr, 0), PRNCFG_PORT_ERR_URI);
    EXPECT_EQ(PrncfgPortOpen(folder.c_str(), 0, &port, nullptr, 0), PRNCFG_PORT_ERR_OPEN);
    EXPECT_EQ(port, nullptr);
  }
  PrncfgPort* ports[PRNCFG_PORT_MAX_OPEN] = {};
  for (PrncfgPort*& port : ports) {
    EXPECT_EQ(PrncfgPortOpen("sim:", 0, &port, nullptr, 0), PRNCFG_OK);
  }
  for (PrncfgPort*& port : ports) PrncfgPortClose(&port);
}

// Reads switch 1 through a port opened with `timeoutMs`; the library's result.
int32_t ReadSwitchOne(const char* uri, uint32_t timeoutMs) {
  PrncfgPort* port = nullptr;
  if (PrncfgPortOpen(uri, timeoutMs, &port, nullptr, 0) != PRNCFG_OK) return 0;
  EngineHandle engine = Initialize(PrncfgPortRecord(port));
  MemorySwitchRecord record{};
  record.number = 1;
  const int32_t result = GetMemorySwitchSettings(engine, 1, &record);
  Finalize(&engine);
  PrncfgPortClose(&port);
  return result;
}

// A reply in three pieces 300 ms apart: the default wait (0 takes 2000 ms)
// sees it through, as a wait of 200 ms does not.
TEST(PortTimeout, ZeroIsTheDefaultWaitOf2000Ms) {
  const char* uri = "sim:?chunk=4&chunk-gap-ms=300";
  EXPECT_EQ(ReadSwitchOne(uri, 0), PRNCFG_OK);
  EXPECT_NE(ReadSwitchOne(uri, 200), PRNCFG_OK);
}

// Whether text is whole UTF-8: every lead byte followed by its continuations.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80       ? 1
                          : lead >> 5 == 6  ? 2
                          : lead >> 4 == 14 ? 3
                          : lead >> 3 == 30 ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// A message cut to fit is cut between characters, never inside one.
TEST_F(PortOpen, AMessageCutToAnySizeStaysUtf8) {
  // A folder, which no state file can be, named in two- and three-byte
  // characters, so that every cut falls on one of their bytes somewhere; and
  // one named in bytes that continue no character, which are no sequence to
  // keep whole: a cut among them gives up no more than one among others.
  std::string characters;
  for (int i = 0; i < 20; ++i) characters += "\xc3\xa9\xe2\x82\xac";  // é€
  const std::string stray = "n" + std::string(100, '\xb3');
  for (const std::string& name : {characters, stray}) {
    SCOPED_TRACE(name == stray ? "stray bytes" : "characters");
    const auto folder = folder_ / name;
    std::filesystem::create_directory(folder);
    const std::string uri = "sim:" + folder.string();
    char whole[1024];
    PrncfgPort* port = nullptr;
    ASSERT_EQ(PrncfgPortOpen(uri.c_str(), 0, &port, whole, sizeof whole), PRNCFG_PORT_ERR_OPEN);
    const std::string full = whole;
    ASSERT_NE(full.find(name.substr(0, 10)), std::string::npos) << full;
    for (uint32_t size = 1; size < 120; ++size) {
      SCOPED_TRACE(size);
      char message[120];
      ASSERT_EQ(PrncfgPortOpen(uri.c_str(), 0, &port, message, size), PRNCFG_PORT_ERR_OPEN);
      const std::string cut = message;
      if (name == characters) {
        EXPECT_TRUE(IsUtf8(cut));
      }
      // As much as fits: at most a character's other bytes are left out.
      EXPECT_EQ(full.compare(0, cut.size(), cut), 0);
      EXPECT_GE(cut.size() + 3, std::min<size_t>(size - 1, full.size()));
    }
  }
}

TEST(PortOpenTcp, OpeningSendsNothing) {
  Listener listener;
  const std::string uri = listener.uri();
  PrncfgPort* port = nullptr;
  ASSERT_EQ(PrncfgPortOpen(uri.c_str(), 1000, &port, nullptr, 0), PRNCFG_OK);
  ASSERT_TRUE(listener.Connected(1000));
  EXPECT_FALSE(listener.Sent(100));
  PortInterface* record = PrncfgPortRecord(port);
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record->handle, 0u);
  EXPECT_EQ(record->writeCheck(), PRNCFG_PORT_OK);
  PrncfgPortClose(&port);
}

}  // namespace
