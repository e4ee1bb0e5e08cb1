// Every fault of the virtual printer, in-process and behind prncfg-sim over
// TCP, with the message and exit status a user sees; a printer that hangs up
// after acknowledging user setting mode; and a TCP port nobody listens on.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "e2e_fixture.h"
#include "loopback_listener.h"

namespace prncfg::e2e {
namespace {

using nlohmann::json;

constexpr const char* kUserModeHint = "may still be in user setting mode";

struct FaultCase {
  const char* name;
  std::vector<std::string> server_args;  // prncfg-sim options
  const char* sim_query;                 // the same fault on the sim: port
  std::vector<std::string> command;
  int status;        // expected exit status
  int code;          // expected result code in --json output (0: success)
  const char* text;  // in the message on stderr (success: in stdout)
};

const FaultCase kFaults[] = {
    {"SilentRead", {"--silent"}, "silent", {"read", "1"}, 1, -64, "The printer did not answer"},
    {"SilentWrite", {"--silent"}, "silent", {"write", "1=00000001"}, 1, -64, "(-64)."},
    {"NoAckWrite",
     {"--no-ack"},
     "noack",
     {"set", "1.1=1"},
     1,
     -50,
     "did not acknowledge user setting mode"},
    {"NoAckStillReads", {"--no-ack"}, "noack", {"read", "1"}, 0, 0, "00000000"},
    {"GarbledHeader", {"--garble", "header"}, "garble=header", {"read", "2"}, 1, -9991, "(-9991)."},
    {"GarbledNoNul", {"--garble", "no-nul"}, "garble=no-nul", {"read", "2"}, 1, -9991, "(-9991)."},
    {"ChunkedReplies",
     {"--chunk", "1", "--chunk-gap-ms", "3"},
     "chunk=1",
     {"read", "1", "2"},
     0,
     0,
     "     2  00000000"},
    {"ChunkedAck",
     {"--chunk", "1", "--chunk-gap-ms", "3"},
     "chunk=1",
     {"write", "3=10101010"},
     0,
     0,
     "Wrote 1 switch"},
    {"SerialPacing", {"--baud", "9600"}, "baud=9600", {"read"}, 0, 0, "     8  00000000"},
};

struct Placement {
  bool server;
  const FaultCase* fault;
};

class Faults : public ::testing::TestWithParam<Placement> {
 protected:
  TempDir dir_;
};

TEST_P(Faults, MessageAndExitStatus) {
  const FaultCase& fault = *GetParam().fault;
  std::unique_ptr<PrinterUnderTest> server;
  std::string uri = "sim:" + dir_.File("state.json") + "?" + fault.sim_query;
  if (GetParam().server) {
    server = std::make_unique<PrinterUnderTest>(Transport::kTcp, dir_, fault.server_args);
    uri = server->uri();
  }
  // Long enough for a printer process on a loaded machine to answer.
  std::vector<std::string> args = {"--port", uri, "--timeout", std::to_string(test::ScaledMs(400))};
  args.insert(args.end(), fault.command.begin(), fault.command.end());

  const RunResult text = RunProgram(kCli, args);
  EXPECT_EQ(text.status, fault.status) << text.out << text.err;
  if (fault.status == 0) {
    EXPECT_NE(text.out.find(fault.text), std::string::npos) << text.out;
    EXPECT_EQ(text.err, "");
  } else {
    EXPECT_NE(text.err.find(fault.text), std::string::npos) << text.err;
    EXPECT_EQ(text.err.find(kUserModeHint), std::string::npos) << text.err;
    EXPECT_EQ(text.out, "");
  }

  args.insert(args.begin(), "--json");
  const RunResult machine = RunProgram(kCli, args);
  EXPECT_EQ(machine.status, fault.status);
  const json doc = ParseJson(machine.out);
  EXPECT_EQ(doc["ok"], fault.status == 0) << doc.dump();
  if (fault.status != 0) {
    EXPECT_EQ(doc["error"]["kind"], "printer");
    EXPECT_EQ(doc["error"]["code"], fault.code);
    EXPECT_EQ(doc["error"]["mayBeInUserSettingMode"], false);
    EXPECT_EQ(doc["exitStatus"], fault.status);
  }
}

void PrintTo(const Placement& p, std::ostream* os) {
  *os << (p.server ? "prncfg-sim over TCP, " : "sim: port, ") << p.fault->name;
}

std::vector<Placement> AllPlacements() {
  std::vector<Placement> all;
  for (const auto& fault : kFaults) {
    all.push_back({false, &fault});
    all.push_back({true, &fault});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(VirtualPrinter, Faults, ::testing::ValuesIn(AllPlacements()),
                         [](const auto& info) {
                           return std::string(info.param.server ? "Tcp" : "InProcess") +
                                  info.param.fault->name;
                         });

// A busy port is an in-process fault: the first N writes accept nothing. The
// library retries a few times, then gives up.
TEST(BusyPort, ShortBusySpellIsRiddenOutLongOneFails) {
  TempDir dir;
  const std::string state = dir.File("state.json");
  RunResult result = RunProgram(kCli, {"--port", "sim:" + state + "?busy=3", "set", "4.2=1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(StateSwitches(state).at(4), "00000010");

  result = RunProgram(kCli, {"--port", "sim:" + state + "?busy=100", "--json", "set", "4.3=1"});
  EXPECT_EQ(result.status, 1);
  const json doc = ParseJson(result.out);
  EXPECT_EQ(doc["error"]["code"], -50);
  EXPECT_EQ(StateSwitches(state).at(4), "00000010");
}

// A printer that stays busy once it has acknowledged user setting mode fails
// the set command's own write: the message warns that the printer may still
// be in that mode, in text and in --json, and no switch changed.
TEST(BusyPort, FailureRightAfterEnteringUserModeCarriesTheWarning) {
  TempDir dir;
  const std::string state = dir.File("state.json");
  // Three busy answers after the acknowledgement are ridden out.
  RunResult result =
      RunProgram(kCli, {"--port", "sim:" + state + "?busy-after-enter=3", "set", "4.2=1"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find(kUserModeHint), std::string::npos) << result.err;

  const std::string stuck = "sim:" + state + "?busy-after-enter=6";
  result = RunProgram(kCli, {"--port", stuck, "set", "4.3=1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("(-50)."), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(kUserModeHint), std::string::npos) << result.err;

  result = RunProgram(kCli, {"--port", stuck, "--json", "write", "4=11111111"});
  EXPECT_EQ(result.status, 1);
  const json doc = ParseJson(result.out);
  EXPECT_EQ(doc["error"]["kind"], "printer");
  EXPECT_EQ(doc["error"]["code"], -50);
  EXPECT_EQ(doc["error"]["mayBeInUserSettingMode"], true);
  EXPECT_EQ(doc["error"]["mayHaveChanged"], true);
  EXPECT_NE(doc["error"]["message"].get<std::string>().find(kUserModeHint), std::string::npos)
      << doc.dump();
  EXPECT_EQ(StateSwitches(state).at(4), "00000010");
}

// A printer keeps a fixed number of switches and does not answer for others;
// once it has answered for earlier switches, the message names the switch.
TEST(MissingSwitch, NamedWhenEarlierSwitchesAnswered) {
  RunResult result = RunProgram(kCli, {"--port", "sim:", "--timeout", "300", "read", "1", "9"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("(-64). The printer answered for switch 1 but not for switch 9"),
            std::string::npos)
      << result.err;
  result = RunProgram(kCli, {"--port", "sim:?switches=9", "--timeout", "300", "read", "1", "9"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Nothing answered at all: the cable is as likely as the switch.
  result = RunProgram(kCli, {"--port", "sim:", "--timeout", "300", "read", "9"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.find("answered for"), std::string::npos) << result.err;
}

// A device that never stops sending (here /dev/zero standing in for a USB
// node that streams) is given up on after about --timeout with a message that
// says so, instead of being drained for ever before the first command.
TEST(StreamingDevice, GivenUpAfterAboutTheTimeout) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    std::vector<std::string> args = {"--port", "usblp:/dev/zero", "--timeout", "500", "read", "1"};
    if (json) args.insert(args.begin(), "--json");
    const RunResult result = RunProgram(kCli, args, 20000);
    ASSERT_EQ(result.status, 1) << result.out << result.err;
    const std::string message =
        json ? ParseJson(result.out)["error"]["message"].get<std::string>() : result.err;
    EXPECT_NE(message.find("/dev/zero kept sending"), std::string::npos) << message;
    if (json) {
      EXPECT_EQ(ParseJson(result.out)["error"]["kind"], "printer");
    }
  }
}

using test::LoopbackListener;

TEST(RefusedConnection, IsAPortFailure) {
  // Bound but not listening: the port stays ours, and connecting is refused.
  const LoopbackListener nobody(LoopbackListener::Mode::kBoundOnly);
  RunResult result = RunProgram(kCli, {"--port", nobody.uri(), "read"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("refused"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");

  result = RunProgram(kCli, {"--port", nobody.uri(), "--json", "read"});
  EXPECT_EQ(result.status, 1);
  const json doc = ParseJson(result.out);
  EXPECT_EQ(doc["ok"], false);
  EXPECT_EQ(doc["error"]["kind"], "port");
  EXPECT_EQ(doc["error"]["code"], nullptr);
}

// A printer that acknowledges user setting mode and then drops the line at
// once, as one that loses power would: what the host sends next is refused
// with a reset.
class HangUpAfterAck {
 public:
  HangUpAfterAck() {
    thread_ = std::thread([this] { Serve(); });
  }
  ~HangUpAfterAck() {
    shutdown(listener_.fd(), SHUT_RDWR);  // wakes accept() if nobody came
    thread_.join();
  }
  std::string uri() const { return listener_.uri(); }
  bool acknowledged() const { return acknowledged_; }

 private:
  void Serve() {
    const int fd = accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    const std::string enter = "\x1d\x28\x45\x03\x00\x01\x49\x4e";
    std::string seen;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
      seen.append(buffer, static_cast<size_t>(n));
      if (seen.find(enter) != std::string::npos) {
        // The acknowledgement is held back (corked) until the socket is
        // closed, so the host cannot read it before the printer is gone:
        // the kernel answers the host's next command with a reset.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_CORK, &one, sizeof one);
        const char ack[] = {0x37, 0x20, 0x00};
        acknowledged_ = write(fd, ack, sizeof ack) == 3;
        break;
      }
    }
    close(fd);
  }

  LoopbackListener listener_;
  std::atomic<bool> acknowledged_{false};
  std::thread thread_;
};

TEST(LostPrinter, WriteFailingInUserSettingModeSaysSo) {
  {
    HangUpAfterAck printer;
    const RunResult result = RunProgram(kCli, {"--port", printer.uri(), "write", "1=00000001"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(kUserModeHint), std::string::npos) << result.err;
    EXPECT_TRUE(printer.acknowledged());
  }
  HangUpAfterAck printer;
  const RunResult result = RunProgram(kCli, {"--port", printer.uri(), "--json", "set", "1.1=1"});
  EXPECT_EQ(result.status, 1);
  const json doc = ParseJson(result.out);
  EXPECT_EQ(doc["error"]["kind"], "printer");
  EXPECT_EQ(doc["error"]["mayBeInUserSettingMode"], true);
  EXPECT_NE(doc["error"]["message"].get<std::string>().find(kUserModeHint), std::string::npos);
}

}  // namespace
}  // namespace prncfg::e2e
