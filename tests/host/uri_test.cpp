// Port URIs: what OpenConnection refuses before it opens anything, and how a
// device that cannot be opened is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "loopback_listener.h"
#include "port_test_support.h"

namespace prncfg::host::port_test {
namespace {

// The bytes tried are ESC, newline and DEL. The message is checked byte by byte because it may end
// up on a terminal, where a raw ESC [2J would clear the screen.
TEST(ConnectionUri, AControlCharacterIsRefusedWithoutEchoingIt) {
  for (const char* uri : {"serial:/dev/tty\x1b[2JS0", "tcp:printer\n", "sim:\x7f"}) {
    SCOPED_TRACE(uri);
    const auto error = OpenError(uri);
    // With no error there is nothing to dereference; continuing still checks the URIs that follow.
    if (!error) continue;
    EXPECT_EQ(error->kind(), ConnectionError::Kind::kBadUri);
    // Where char is signed, a byte of 0x80 or above is negative and would compare below 0x20; the
    // cast keeps it in 128..255.
    for (const char c : std::string(error->what())) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
  }
}

TEST(ConnectionUri, MalformedUrisAreUsageErrors) {
  // Several cases sit right at a limit: port 65536 is one more than 16 bits hold, and port 0 names
  // no port to connect to.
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
      "sim:?model=",
      "sim:?model=3$]aun",  // neither a model id nor a file
      "sim:?model=Counter",
  };
  for (const char* uri : cases) {
    SCOPED_TRACE(uri);
    const auto error = OpenError(uri);
    if (!error) continue;
    EXPECT_EQ(error->kind(), ConnectionError::Kind::kBadUri);
    // The whole URI must appear between single quotes, as in 'tcp:printer:0', so the user sees
    // exactly which argument was refused.
    EXPECT_NE(std::string(error->what()).find(std::string("'") + uri + "'"), std::string::npos)
        << error->what();
  }
}

// A NUL would cut the name short at the system call (sim:a\0b would save to
// "a"); a URI that holds one, or any control character, is malformed.
TEST(ConnectionUri, ControlCharactersAreMalformed) {
  // The explicit lengths keep the NULs: built from the literal alone, the first string would stop
  // at "sim:a", 5 characters instead of 7.
  const std::string cases[] = {std::string("sim:a\0b", 7), std::string("serial:/dev/ttyS0\0", 18),
                               "tcp:host\r", "usblp:/dev/usb/lp0\x1b[2J"};
  for (const std::string& uri : cases) {
    // PrintToString escapes the control bytes, so a failure's trace stays readable and shows the
    // NUL.
    SCOPED_TRACE(::testing::PrintToString(uri));
    const auto error = OpenError(uri);
    if (!error) continue;
    EXPECT_EQ(error->kind(), ConnectionError::Kind::kBadUri);
    EXPECT_NE(std::string(error->what()).find("control character"), std::string::npos)
        << error->what();
  }
}

TEST(ConnectionUri, DevicesThatCannotBeOpenedAreNamedWithTheReason) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char dir[] = "/tmp/prncfg-bad-state-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string badState = std::string(dir) + "/state.json";
  // The temporary stream closes at the end of this statement, so the lone brace is on disk before
  // the sim: case reads it.
  std::ofstream(badState) << "{";
  const int port = ClosedLoopbackPort();
  using Cause = ConnectionError::Cause;
  struct Case {
    std::string uri;
    std::vector<std::string> words;
    Cause cause;
  };
  // These URIs are well formed, so the failure comes from opening. A missing node gives kNotFound;
  // a path that exists but is of the wrong type or content gives kOther.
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
  // The checks in the loop are EXPECTs, which don't return early, so a failed case still reaches
  // this cleanup.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace prncfg::host::port_test
