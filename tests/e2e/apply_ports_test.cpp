// prncfg apply --ports through the real binary, on a list of prncfg-sim
// printers over TCP and sim: ports: each printer's status as its state file
// shows it (changed, unchanged, wouldChange, unreachable, failed with what
// may have happened), the exit statuses, the list file's rules, and a run
// whose dead printers cost one printer's failure time per worker, not each.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>

#include "e2e_fixture.h"
#include "loopback_listener.h"

namespace prncfg::e2e {
namespace {

using nlohmann::json;
using test::LoopbackListener;

// Bit 3 of switch 5 on; every printer below starts with it off.
constexpr const char* kProfile =
    R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 5, "bits": "22222122"}]})";
constexpr const char* kBefore = "10000001";
constexpr const char* kWanted = "10000101";

std::string StateWith(const std::string& bits) {
  return R"({"switches": {"1": "00000000", "5": ")" + bits + R"(", "8": "00000000"}})";
}

// One prncfg-sim over TCP with its state file and its own faults.
struct TcpPrinter {
  TcpPrinter(const TempDir& dir, const std::string& name, const std::string& bits,
             const std::vector<std::string>& faults)
      : state(dir.File(name + ".json")) {
    WriteFile(state, StateWith(bits));
    std::vector<std::string> args = {"--tcp", "127.0.0.1:0", "--state", state};
    args.insert(args.end(), faults.begin(), faults.end());
    server = std::make_unique<SimServer>(args, dir.File(name + ".err"));
  }
  std::string state;
  std::unique_ptr<SimServer> server;
};

class ApplyPorts : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(profile_, kProfile); }

  RunResult Apply(const std::string& list, const std::vector<std::string>& extra,
                  int timeout_ms = test::ScaledMs(2000)) {
    WriteFile(list_, list);
    std::vector<std::string> args = {"--timeout", std::to_string(timeout_ms)};
    // A global option stays before the command.
    const bool global = !extra.empty() && extra[0] == "--port";
    if (global) args.insert(args.end(), extra.begin(), extra.begin() + 2);
    args.insert(args.end(), {"apply", profile_, "--ports", list_});
    args.insert(args.end(), extra.begin() + (global ? 2 : 0), extra.end());
    return RunProgram(kCli, args);
  }

  // The document of a --json run, each printer by name.
  std::map<std::string, json> ByName(const json& doc) {
    std::map<std::string, json> printers;
    for (const auto& printer : doc["printers"]) printers[printer["name"]] = printer;
    return printers;
  }

  TempDir dir_;
  std::string profile_ = dir_.File("profile.json");
  std::string list_ = dir_.File("ports.txt");
};

// Every status once, each checked against what the printer holds afterwards.
TEST_F(ApplyPorts, EachPrinterIsReportedAsItsStateShows) {
  TcpPrinter good(dir_, "good", kBefore, {});
  TcpPrinter done(dir_, "done", kWanted, {});
  TcpPrinter ignores(dir_, "ignores", kBefore, {"--ignore-set"});
  TcpPrinter refuses(dir_, "refuses", kBefore, {"--no-ack"});
  // Reads the set command only after the host has given up waiting for the
  // read-back: it changes although the host saw a failure.
  TcpPrinter late(dir_, "late", kBefore, {"--busy-after-enter", "4"});
  const LoopbackListener nobody(LoopbackListener::Mode::kBoundOnly);
  const std::string simState = dir_.File("sim.json");
  WriteFile(simState, StateWith(kBefore));
  const std::string silentState = dir_.File("silent.json");
  WriteFile(silentState, StateWith(kBefore));

  const std::string list =
      "# the test's fleet\r\n\n"
      "good\t" +
      good.server->uri() + "\r\n" + "done\t" + done.server->uri() + "\n" + "  ignores \t " +
      ignores.server->uri() + "\n" + "refuses\t" + refuses.server->uri() + "\n" + "late\t" +
      late.server->uri() + "\n" + "nobody\t" + nobody.uri() + "\n" + "sim:" + simState + "\n" +
      "silent\tsim:" + silentState + "?silent\n";
  const RunResult result = Apply(list, {"--json", "--jobs", "3"}, test::ScaledMs(1000));
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const json doc = ParseJson(result.out);
  EXPECT_EQ(doc["ok"], false);
  EXPECT_EQ(doc["command"], "apply");
  EXPECT_EQ(doc["check"], false);
  EXPECT_EQ(doc["summary"], json({{"changed", 2},
                                  {"unchanged", 1},
                                  {"wouldChange", 0},
                                  {"failed", 3},
                                  {"unreachable", 2}}));
  auto printers = ByName(doc);
  ASSERT_EQ(printers.size(), 8u) << result.out;
  // In the list's order, a name defaulting to the URI.
  EXPECT_EQ(doc["printers"][0]["name"], "good");
  EXPECT_EQ(doc["printers"][6]["name"], "sim:" + simState);

  struct Expected {
    std::string name;
    std::string status;
    bool mayHaveChanged;
    bool mayBeInUserMode;
  };
  for (const Expected& want : std::vector<Expected>{{"good", "changed", false, false},
                                                    {"done", "unchanged", false, false},
                                                    {"sim:" + simState, "changed", false, false},
                                                    {"ignores", "failed", true, false},
                                                    {"refuses", "failed", false, false},
                                                    {"late", "failed", true, false},
                                                    {"nobody", "unreachable", false, false},
                                                    {"silent", "unreachable", false, false}}) {
    SCOPED_TRACE(want.name);
    const json& printer = printers[want.name];
    EXPECT_EQ(printer["status"], want.status) << printer.dump();
    if (want.status == "changed" || want.status == "unchanged") {
      EXPECT_EQ(printer["error"], nullptr);
      EXPECT_EQ(printer["switches"][0]["after"], kWanted);
      EXPECT_EQ(printer["switches"][0]["changed"], want.status == "changed");
    } else {
      EXPECT_EQ(printer["error"]["mayHaveChanged"], want.mayHaveChanged) << printer.dump();
      EXPECT_EQ(printer["error"]["mayBeInUserSettingMode"], want.mayBeInUserMode) << printer.dump();
    }
  }
  EXPECT_EQ(printers["good"]["switches"][0]["before"], kBefore);

  // What the printers hold: a read through each answers only after
  // prncfg-sim has saved every earlier change.
  const auto holds = [&](const TcpPrinter& printer) {
    EXPECT_EQ(RunProgram(kCli, {"--port", printer.server->uri(), "read", "5"}).status, 0);
    return StateSwitches(printer.state).at(5);
  };
  EXPECT_EQ(holds(good), kWanted);
  EXPECT_EQ(holds(done), kWanted);
  EXPECT_EQ(StateSwitches(simState).at(5), kWanted);
  EXPECT_EQ(holds(ignores), kBefore);
  EXPECT_EQ(holds(refuses), kBefore);
  EXPECT_EQ(StateSwitches(silentState).at(5), kBefore);
  // The late printer did change: "may have changed" was the truth.
  EXPECT_EQ(holds(late), kWanted);
}

// 0 when every printer is reached and none needed a change; 3 with
// --exit-code when one would change or changed; 1 when one failed or was
// unreachable, whatever else.
TEST_F(ApplyPorts, ExitStatusesFollowTheWorstPrinter) {
  const LoopbackListener nobody(LoopbackListener::Mode::kBoundOnly);
  struct Case {
    const char* what;
    std::vector<std::string> bits;  // one sim: printer each
    bool withUnreachable;
    std::vector<std::string> args;
    int status;
    const char* shown;  // a line of stdout
  };
  const std::vector<Case> cases = {
      {"all as wanted",
       {kWanted, kWanted},
       false,
       {"--exit-code"},
       0,
       "2 printers: 0 changed, 2 already as wanted, 0 failed, 0 unreachable."},
      {"one changes",
       {kWanted, kBefore},
       false,
       {},
       0,
       "2 printers: 1 changed, 1 already as wanted, 0 failed, 0 unreachable."},
      {"one changes, --exit-code", {kWanted, kBefore}, false, {"--exit-code"}, 3, nullptr},
      {"check",
       {kBefore},
       false,
       {"--check"},
       0,
       "1 printer: 0 changed, 0 already as wanted, 1 would change, 0 failed, 0 unreachable."},
      {"check, --exit-code", {kBefore}, false, {"--check", "--exit-code"}, 3, nullptr},
      {"unreachable beats --exit-code",
       {kBefore},
       true,
       {"--exit-code"},
       1,
       "2 printers: 1 changed, 0 already as wanted, 0 failed, 1 unreachable."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string list;
    std::vector<std::string> states;
    for (size_t i = 0; i < c.bits.size(); ++i) {
      states.push_back(dir_.File(std::string(c.what) + std::to_string(i) + ".json"));
      WriteFile(states.back(), StateWith(c.bits[i]));
      list += "p" + std::to_string(i) + "\tsim:" + states.back() + "\n";
    }
    if (c.withUnreachable) list += nobody.uri() + "\n";
    const RunResult result = Apply(list, c.args);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    if (c.shown != nullptr) {
      EXPECT_NE(result.out.find(std::string(c.shown) + "\n"), std::string::npos) << result.out;
    }
    const bool check = std::find(c.args.begin(), c.args.end(), "--check") != c.args.end();
    for (size_t i = 0; i < states.size(); ++i) {
      EXPECT_EQ(StateSwitches(states[i]).at(5), check ? c.bits[i] : kWanted);
    }
  }
}

// Refused before any port is opened: exit status 2, and the printer in the
// list hears nothing.
TEST_F(ApplyPorts, MistakesAreRefusedBeforeAnyPrinterIsReached) {
  const std::string state = dir_.File("printer.json");
  WriteFile(state, StateWith(kBefore));
  const std::string good = "sim:" + state;
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::string> extra;  // --port goes before the command
    const char* message;
  };
  const std::vector<Case> cases = {
      {"--port beside --ports", good + "\n", {"--port", good}, "leave out --port"},
      {"--backup", good + "\n", {"--backup", dir_.File("b.json")}, "--backup names one file"},
      {"malformed URI", good + "\n" + "tcp:\n", {}, "line 2: "},
      {"two tabs", "a\tb\t" + good + "\n", {}, "line 1: a line is URI or NAME<TAB>URI"},
      {"name without URI", "a\t\n", {}, "line 1: the name is not followed by a port URI"},
      {"name twice", "a\t" + good + "\na\tsim:\n", {}, "the name 'a' is already on line 1"},
      {"port twice", "a\t" + good + "\nb\t" + good + "\n", {}, "is already on line 1"},
      {"no printer", "# nothing\n\n", {}, "lists no printer"},
      {"jobs 0", good + "\n", {"--jobs", "0"}, "--jobs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = Apply(c.list, c.extra);
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(StateSwitches(state).at(5), kBefore);
  }
  const RunResult jobsAlone = RunProgram(kCli, {"--port", good, "apply", profile_, "--jobs", "4"});
  EXPECT_EQ(jobsAlone.status, 2);
  EXPECT_NE(jobsAlone.err.find("--jobs is for --ports"), std::string::npos) << jobsAlone.err;
}

// The list from standard input, with the line for each printer printed as it
// finishes and the summary last.
TEST_F(ApplyPorts, ReadsTheListFromStandardInput) {
  const std::string state = dir_.File("printer.json");
  WriteFile(state, StateWith(kBefore));
  WriteFile(list_, "shop-1\tsim:" + state + "\n");
  const RunResult result = RunProgram(
      "/bin/sh", {"-c", "exec \"$0\" apply \"$1\" --ports - < \"$2\"", kCli, profile_, list_});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "shop-1  changed switch 5, read back\n"
            "1 printer: 1 changed, 0 already as wanted, 0 failed, 0 unreachable.\n");
  EXPECT_EQ(StateSwitches(state).at(5), kWanted);
}

// An interrupt lets the printers under way finish their step and starts no
// other; every printer is still reported, and nothing is half done.
TEST_F(ApplyPorts, AnInterruptStartsNoOtherPrinter) {
  std::vector<std::string> states;
  std::string list;
  for (int i = 0; i < 6; ++i) {
    states.push_back(dir_.File("p" + std::to_string(i) + ".json"));
    WriteFile(states.back(), StateWith(kBefore));
    // All but the first answer their first two writes busy: a second each.
    list += "p" + std::to_string(i) + "\tsim:" + states.back() + (i == 0 ? "" : "?busy=2") + "\n";
  }
  WriteFile(list_, list);
  ChildProcess child(Spawn{kCli, {"apply", profile_, "--ports", list_, "--jobs", "2"}, "", -1});
  std::string line;
  ASSERT_TRUE(child.ReadLine(line, 10000));
  EXPECT_EQ(line, "p0  changed switch 5, read back");
  kill(child.pid(), SIGINT);
  EXPECT_EQ(child.Collect(30000), 130) << child.out() << child.err();
  EXPECT_NE(
      child.out().find("6 printers: 1 changed, 0 already as wanted, 5 failed, 0 unreachable."),
      std::string::npos)
      << child.out();
  EXPECT_NE(child.err().find("Interrupted: the printers under way finished their step"),
            std::string::npos)
      << child.err();
  // The two under way are told; the three never started only in the summary.
  std::istringstream lines(child.out());
  int failedLines = 0;
  for (std::string shown; std::getline(lines, shown);) {
    failedLines += shown.find("  failed: Interrupted") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(failedLines, 2) << child.out();
  EXPECT_EQ(StateSwitches(states[0]).at(5), kWanted);
  for (size_t i = 1; i < states.size(); ++i) EXPECT_EQ(StateSwitches(states[i]).at(5), kBefore);
}

// Dead printers fail side by side: eight silent printers with eight workers
// take about one printer's failure time, far less than eight in a row.
TEST_F(ApplyPorts, DeadPrintersFailSideBySide) {
  const int timeout = test::ScaledMs(400);
  std::string list;
  for (int i = 0; i < 8; ++i) list += "sim:?silent&switches=" + std::to_string(8 + i) + "\n";
  const auto timed = [&](const std::vector<std::string>& jobs) {
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = Apply(list, jobs, timeout);
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("8 printers: 0 changed, 0 already as wanted, 0 failed, 8 "
                              "unreachable."),
              std::string::npos)
        << result.out;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double serial = timed({"--jobs", "1"});
  const double parallel = timed({"--jobs", "8"});
  EXPECT_LT(parallel, serial / 3) << "serial " << serial << " s, parallel " << parallel << " s";
}

}  // namespace
}  // namespace prncfg::e2e
