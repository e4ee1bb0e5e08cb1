// What prncfg and prncfg-sim do to files that are not theirs to replace:
// devices, FIFOs and directories are refused, links are followed, an input
// is never overwritten by a backup, a state file that cannot be saved fails
// the command, and a state file is bounded, locked and cleaned of leftovers.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

using nlohmann::json;

// True when a --trace dump shows a byte sent.
bool Sent(const std::string& stderr_text) {
  return stderr_text.rfind("->", 0) == 0 || stderr_text.find("\n->") != std::string::npos;
}

bool IsFifo(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

class FileSafety : public ::testing::Test {
 protected:
  RunResult Cli(const std::vector<std::string>& args, const std::string& port = "") const {
    std::vector<std::string> full = {"--port", port.empty() ? "sim:" + state_ : port, "--trace",
                                     "--timeout", "300"};
    full.insert(full.end(), args.begin(), args.end());
    return RunProgram(kCli, full);
  }
  std::string Backup(const std::string& bits) {
    return R"({"format": "prncfg-switches", "version": 1, "switches": [{"number": 1, "bits": ")" +
           bits + "\"}]}\n";
  }

  TempDir dir_;
  std::string state_ = dir_.File("state.json");
};

TEST_F(FileSafety, OnlyRegularFilesAreReplaced) {
  const std::string fifo = dir_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::vector<std::string>> commands = {{"backup", fifo},
                                                    {"set", "1.1=1", "--backup", fifo},
                                                    {"write", "1=00000001", "--backup", fifo}};
  // As root a rename over a device node succeeds, so only then does the
  // refusal protect it. The node is the test's own (the same device as
  // /dev/full), so that a prncfg that got it wrong spoils nothing else.
  const std::string device = dir_.File("full");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
    commands.push_back({"backup", device});
  }
  for (const auto& command : commands) {
    SCOPED_TRACE(command.back());
    const RunResult result = Cli(command);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
    EXPECT_FALSE(Sent(result.err)) << result.err;
  }
  EXPECT_TRUE(IsFifo(fifo));
  if (root) {
    struct stat info {};
    ASSERT_EQ(lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device node was replaced";
  } else {
    std::cout << "[ SKIPPED  ] a device node as a target needs root to make one\n";
  }
}

TEST_F(FileSafety, ALinkIsFollowedAndStaysALink) {
  std::filesystem::create_directory(dir_.File("real"));
  const std::string target = dir_.File("real/saved.json");
  const std::string link = dir_.File("saved.json");
  std::filesystem::create_symlink("real/saved.json", link);  // relative, dangling for now
  ASSERT_EQ(Cli({"write", "1=10000001"}).status, 0);
  RunResult result = Cli({"backup", link, "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ParseJson(ReadFile(target))["switches"][0]["bits"], "10000001");
  // Again, now that the target exists: it is replaced, the link kept.
  ASSERT_EQ(Cli({"write", "1=00000011"}).status, 0);
  result = Cli({"backup", link, "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ParseJson(ReadFile(target))["switches"][0]["bits"], "00000011");
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
}

TEST_F(FileSafety, ABackupNeverReplacesTheFileBeingRestored) {
  const std::string good = dir_.File("good.json");
  WriteFile(good, Backup("00001111"));
  const std::string link = dir_.File("also-good.json");
  std::filesystem::create_symlink(good, link);
  for (const std::string& backup : {good, link}) {
    SCOPED_TRACE(backup);
    const RunResult result = Cli({"restore", good, "--backup", backup});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("is the file this command reads"), std::string::npos) << result.err;
    EXPECT_FALSE(Sent(result.err)) << result.err;
  }
  const RunResult piped =
      RunProgram("/bin/sh", {"-c", "\"$0\" --port \"$1\" restore - --backup \"$2\" < \"$2\"", kCli,
                             "sim:" + state_, good});
  EXPECT_EQ(piped.status, 2) << piped.err;
  EXPECT_NE(piped.err.find("standard input"), std::string::npos) << piped.err;
  EXPECT_EQ(ReadFile(good), Backup("00001111"));
  EXPECT_FALSE(FileExists(state_)) << "something was written to the printer";
}

TEST_F(FileSafety, AStateFileThatCannotBeSavedFailsTheCommand) {
  std::vector<std::string> places = {dir_.File("no-such-folder/state.json")};
  if (geteuid() != 0) {
    // Root writes into a read-only folder anyway.
    std::filesystem::create_directory(dir_.File("read-only"));
    WriteFile(dir_.File("read-only/state.json"), R"({"switches": {"1": "00000000"}})");
    chmod(dir_.File("read-only").c_str(), 0555);
    places.push_back(dir_.File("read-only/state.json"));
  }
  for (const auto& place : places) {
    SCOPED_TRACE(place);
    const std::string before = ReadFile(place);
    for (const std::string json : {"", "--json"}) {
      const RunResult result =
          RunProgram(kCli, {"--port", "sim:" + place, json.empty() ? "-q" : json, "set", "1.1=1"});
      EXPECT_EQ(result.status, 1) << result.out << result.err;
      const std::string message =
          json.empty() ? result.err : ParseJson(result.out)["error"]["message"].get<std::string>();
      EXPECT_NE(message.find("Cannot save the state file " + place), std::string::npos) << message;
      EXPECT_EQ(result.out.find("Wrote"), std::string::npos) << result.out;
    }
    EXPECT_EQ(ReadFile(place), before);
  }
  chmod(dir_.File("read-only").c_str(), 0755);
}

// prncfg-sim whose state file can no longer be saved (its folder gone, as
// good as a full disk) keeps the bits the file holds, so that the host's
// read-back reports the lost change rather than a success.
TEST_F(FileSafety, AServedPrinterThatCannotSaveKeepsTheOldBits) {
  const std::string folder = dir_.File("state-folder");
  std::filesystem::create_directory(folder);
  const std::string state = folder + "/state.json";
  WriteFile(state, R"({"switches": {"1": "00000000"}})");
  const std::string log = dir_.File("sim-stderr.txt");
  SimServer server({"--tcp", "127.0.0.1:0", "--state", state}, log);
  std::filesystem::remove_all(folder);
  RunResult result = RunProgram(kCli, {"--port", server.uri(), "set", "1.1=1"});
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_NE(result.err.find("read back"), std::string::npos) << result.err;
  result = RunProgram(kCli, {"--port", server.uri(), "read", "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("00000000"), std::string::npos) << result.out;
  server.process().Stop();
  EXPECT_NE(ReadFile(log).find("Cannot save the state file " + state), std::string::npos)
      << ReadFile(log);
}

TEST_F(FileSafety, StateFilesAreReadOnlyWhenRegularAndSmall) {
  const std::string fifo = dir_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir_.File("huge.json");
  WriteFile(huge, "{\"switches\": {\"1\": \"00000000\"}}" + std::string(2 << 20, ' '));
  for (const std::string& state : {std::string("/dev/zero"), fifo, huge}) {
    SCOPED_TRACE(state);
    RunResult result = RunProgram(kCli, {"--port", "sim:" + state, "read", "1"}, 20000);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("Cannot read the state file " + state), std::string::npos)
        << result.err;
    result = RunProgram(kSim, {"--tcp", "127.0.0.1:0", "--state", state}, 20000);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("prncfg-sim: Cannot read the state file " + state), std::string::npos)
        << result.err;
  }
}

TEST_F(FileSafety, AServedStateFileIsInUse) {
  SimServer server({"--tcp", "127.0.0.1:0", "--state", state_}, dir_.File("sim-stderr.txt"));
  RunResult result =
      RunProgram(kCli, {"--port", "sim:" + state_, "--timeout", "200", "set", "1.1=1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("is in use by another virtual printer"), std::string::npos)
      << result.err;
  result = RunProgram(kSim, {"--tcp", "127.0.0.1:0", "--state", state_}, 20000);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("prncfg-sim: The state file"), std::string::npos) << result.err;
  EXPECT_FALSE(FileExists(state_));
  server.process().Stop();
  result = RunProgram(kCli, {"--port", "sim:" + state_, "set", "1.1=1"});
  EXPECT_EQ(result.status, 0) << result.err;
}

// Two runs on one state file: the second waits for the first to finish
// rather than load the state the first is about to change.
TEST_F(FileSafety, ConcurrentRunsKeepBothWrites) {
  Terminal terminal;
  // busy=3: the first run holds the printer for about 1.5 s.
  ChildProcess first(
      Spawn{kCli, {"--port", "sim:" + state_ + "?busy=3", "set", "1.1=1"}, "", terminal.slave()});
  terminal.CloseSlave();
  ASSERT_TRUE(terminal.WaitFor("Writing [", 10000)) << terminal.Rest();
  const RunResult second =
      RunProgram(kCli, {"--port", "sim:" + state_, "--timeout", "10000", "set", "2.1=1"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(first.Collect(30000), 0) << terminal.Rest();
  const auto saved = StateSwitches(state_);
  EXPECT_EQ(saved.at(1), "00000001");
  EXPECT_EQ(saved.at(2), "00000001");
}

// The lock beside a state file lasts as long as its holder: none is left
// after a command or a prncfg-sim ends, while a running prncfg-sim keeps it.
TEST_F(FileSafety, NoLockFileOutlivesItsHolder) {
  const std::string lock = state_ + ".lock";
  ASSERT_EQ(Cli({"set", "1.1=1"}).status, 0);
  EXPECT_FALSE(FileExists(lock));
  ASSERT_EQ(Cli({"read", "1"}).status, 0);
  EXPECT_FALSE(FileExists(lock));
  {
    SimServer server({"--tcp", "127.0.0.1:0", "--state", state_}, dir_.File("sim-stderr.txt"));
    EXPECT_TRUE(FileExists(lock));
    EXPECT_EQ(RunProgram(kCli, {"--port", server.uri(), "set", "2.1=1"}).status, 0);
    server.process().Stop();
  }
  EXPECT_FALSE(FileExists(lock));
  EXPECT_EQ(StateSwitches(state_).at(2), "00000001");
}

// Six runs on one state file, each setting its own bit and holding the
// printer for about half a second (busy=1), started 150 ms apart: later ones
// arrive after a holder has let go and removed the lock file while earlier
// ones still wait on the removed one. Every run still waits for the one
// before it, so every bit is kept.
TEST_F(FileSafety, ManyConcurrentRunsKeepEveryWrite) {
  const RunResult result = RunProgram(
      "/bin/sh",
      {"-c",
       "for bit in 1 2 3 4 5 6; do "
       "\"$0\" --port \"sim:$1?busy=1\" --timeout 30000 -q set 3.$bit=1 & pids=\"$pids $!\"; "
       "sleep 0.15; done; status=0; for pid in $pids; do wait $pid || status=1; done; "
       "exit $status",
       kCli, state_},
      120000);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(StateSwitches(state_).at(3), "00111111");
  EXPECT_FALSE(FileExists(state_ + ".lock"));
}

TEST_F(FileSafety, ASaveRemovesTheLeftoversOfKilledSaves) {
  const std::vector<std::string> leftovers = {"state.json.tmp.a1B2c3", "state.json.tmp.ZZZZZZ"};
  const std::vector<std::string> others = {"state.json.tmp.too-long", "other.json.tmp.a1B2c3"};
  for (const auto& name : leftovers) WriteFile(dir_.File(name), "{\"swi");
  for (const auto& name : others) WriteFile(dir_.File(name), "keep");
  ASSERT_EQ(Cli({"read", "1"}).status, 0);
  EXPECT_TRUE(FileExists(dir_.File(leftovers[0]))) << "a read saves nothing";
  ASSERT_EQ(Cli({"set", "1.1=1"}).status, 0);
  for (const auto& name : leftovers) EXPECT_FALSE(FileExists(dir_.File(name))) << name;
  for (const auto& name : others) EXPECT_EQ(ReadFile(dir_.File(name)), "keep") << name;
}

// The virtual printer's state file and its lock are the printer itself: a
// backup there, by any name, is refused before anything is sent, and the
// state stays as it was.
TEST_F(FileSafety, TheStateFileIsNeverABackupTarget) {
  ASSERT_EQ(Cli({"write", "1=10000001"}).status, 0);
  const std::string before = ReadFile(state_);
  std::filesystem::create_symlink(state_, dir_.File("state-link.json"));
  // Where the printer's state has no file yet, its name is still its own.
  const std::string fresh = dir_.File("fresh.json");
  struct Target {
    std::string port;
    std::string backup;
  };
  const std::vector<Target> targets = {
      {"sim:" + state_, state_},
      {"sim:" + state_, dir_.File("state-link.json")},
      {"sim:" + state_, dir_.File("./state.json")},
      {"sim:" + state_ + "?switches=9", state_},
      {"sim:" + state_, state_ + ".lock"},
      {"sim:" + fresh, fresh},
  };
  for (const auto& target : targets) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"backup", target.backup},
          std::vector<std::string>{"set", "1.2=1", "--backup", target.backup, "--force"},
          std::vector<std::string>{"write", "1=00000011", "--backup", target.backup, "--force"}}) {
      SCOPED_TRACE(target.port + " " + command[0] + " " + target.backup);
      const RunResult result = Cli(command, target.port);
      EXPECT_EQ(result.status, 2) << result.err;
      EXPECT_NE(result.err.find("of the virtual printer"), std::string::npos) << result.err;
      EXPECT_FALSE(Sent(result.err)) << result.err;
    }
  }
  EXPECT_EQ(ReadFile(state_), before);
  EXPECT_FALSE(FileExists(fresh));
}

TEST_F(FileSafety, ALinkLoopIsRefusedAndStaysALoop) {
  const std::string a = dir_.File("a.json");
  const std::string b = dir_.File("b.json");
  std::filesystem::create_symlink("b.json", a);
  std::filesystem::create_symlink("a.json", b);
  for (const auto& command : {std::vector<std::string>{"backup", a},
                              std::vector<std::string>{"set", "1.1=1", "--backup", b}}) {
    SCOPED_TRACE(command[0]);
    const RunResult result = Cli(command);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("loop of symbolic links"), std::string::npos) << result.err;
    EXPECT_FALSE(Sent(result.err)) << result.err;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(a));
  EXPECT_TRUE(std::filesystem::is_symlink(b));
}

// The safety copy a write makes never replaces a file unless asked to; the
// backup command, an explicit request, does.
TEST_F(FileSafety, ASafetyCopyNeverReplacesAFileWithoutForce) {
  const std::string saved = dir_.File("saved.json");
  WriteFile(saved, Backup("00001111"));
  const std::string profile = dir_.File("profile.json");
  WriteFile(
      profile,
      R"({"format": "prncfg-profile", "version": 1, "switches": [{"number": 1, "bits": "22222221"}]})");
  const std::vector<std::vector<std::string>> writes = {
      {"set", "1.1=1", "--backup", saved},
      {"write", "1=00000001", "--backup", saved},
      {"restore", dir_.File("restore.json"), "--backup", saved},
      {"apply", profile, "--backup", saved}};
  WriteFile(dir_.File("restore.json"), Backup("00000001"));
  for (const auto& command : writes) {
    SCOPED_TRACE(command[0]);
    RunResult result = Cli(command);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("exists already"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--force"), std::string::npos) << result.err;
    EXPECT_FALSE(Sent(result.err)) << result.err;
    EXPECT_EQ(ReadFile(saved), Backup("00001111"));
  }
  EXPECT_FALSE(FileExists(state_));
  RunResult result = Cli({"set", "1.1=1", "--backup", saved, "--force"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ParseJson(ReadFile(saved))["switches"][0]["bits"], "00000000");
  result = Cli({"backup", saved, "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ParseJson(ReadFile(saved))["switches"][0]["bits"], "00000001");
}

// A state file is exactly its form or it is refused, never rewritten.
TEST_F(FileSafety, AStateFileNotExactlyOfItsFormIsRefusedAndKept) {
  const std::string good = R"({"switches": {"1": "00000001"}})";
  const std::vector<std::pair<const char*, std::string>> states = {
      {"TrailingNul", good + std::string(1, '\0')},
      {"TrailingNulAndMore", good + std::string(1, '\0') + "garbage"},
      {"TrailingText", good + " x"},
      {"KeyTwice", R"({"switches": {"1": "00000001", "1": "00000000"}})"},
      {"SwitchesTwice", R"({"switches": {"1": "00000001"}, "switches": {"2": "00000001"}})"},
  };
  for (const auto& [name, content] : states) {
    SCOPED_TRACE(name);
    WriteFile(state_, content);
    RunResult result = Cli({"set", "2.1=1"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("is not a printer state"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(state_), content);
    result = RunProgram(kSim, {"--tcp", "127.0.0.1:0", "--state", state_}, 20000);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("is not a printer state"), std::string::npos) << result.err;
  }
}

// A replaced backup or state file keeps its permissions, whatever they are.
TEST_F(FileSafety, AReplacedFileKeepsItsPermissions) {
  const std::string saved = dir_.File("saved.json");
  ASSERT_EQ(Cli({"set", "1.1=1"}).status, 0);
  WriteFile(saved, Backup("00000000"));
  for (const mode_t mode : {0644, 0640, 0604}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(saved.c_str(), mode), 0);
    ASSERT_EQ(chmod(state_.c_str(), mode), 0);
    ASSERT_EQ(Cli({"backup", saved, "1"}).status, 0);
    ASSERT_EQ(Cli({"set", "1.2=1", "--no-verify"}).status, 0);
    ASSERT_EQ(Cli({"set", "1.2=0", "--no-verify"}).status, 0);
    for (const std::string& file : {saved, state_}) {
      struct stat info {};
      ASSERT_EQ(stat(file.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, mode) << file;
    }
  }
}

// The size bound is inclusive: a file of exactly 1 MiB is read, one byte
// more is refused, for backups, profiles and state files alike.
TEST_F(FileSafety, AFileOfExactlyTheBoundIsReadAndOneByteMoreIsNot) {
  constexpr size_t kBound = 1 << 20;
  const auto padded = [](std::string text, size_t size) {
    text.insert(text.size() - 2, std::string(size - text.size(), ' '));  // before "}\n"
    return text;
  };
  const std::string backup = dir_.File("backup.json");
  const std::string profile = dir_.File("profile.json");
  const std::string state = dir_.File("big-state.json");
  const std::string backupText = Backup("00000001");
  const std::string profileText =
      R"({"format": "prncfg-profile", "version": 1, "settings": {"switch5Bit3": "on"}})"
      "\n";
  const std::string stateText = "{\"switches\": {\"1\": \"00000001\"}}\n";
  for (const size_t size : {kBound, kBound + 1}) {
    SCOPED_TRACE(size);
    const bool fits = size == kBound;
    WriteFile(backup, padded(backupText, size));
    WriteFile(profile, padded(profileText, size));
    WriteFile(state, padded(stateText, size));
    ASSERT_EQ(ReadFile(backup).size(), size);
    RunResult result = Cli({"diff", backup});
    EXPECT_EQ(result.status, fits ? 3 : 2) << result.err;
    if (!fits) {
      EXPECT_NE(result.err.find("larger than 1 MiB"), std::string::npos) << result.err;
    }
    result = Cli({"apply", profile, "--check"});
    EXPECT_EQ(result.status, fits ? 0 : 2) << result.err;
    result = RunProgram(kCli, {"--port", "sim:" + state, "read", "1"});
    EXPECT_EQ(result.status, fits ? 0 : 1) << result.err;
    if (fits) {
      EXPECT_NE(result.out.find("00000001"), std::string::npos) << result.out;
    }
  }
}

TEST(TcpUri, ExtraPartsAreMalformedAndIpv6LiteralsWork) {
  for (const std::string port : {"tcp:127.0.0.1:9100:5", "tcp:::1", "tcp:host:1:2"}) {
    SCOPED_TRACE(port);
    const RunResult result = RunProgram(kCli, {"--port", port, "read"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("is not valid"), std::string::npos) << result.err;
  }
  TempDir dir;
  std::unique_ptr<SimServer> server;
  try {
    server = std::make_unique<SimServer>(std::vector<std::string>{"--tcp", "[::1]:0"},
                                         dir.File("sim-stderr.txt"));
  } catch (const std::exception& error) {
    GTEST_SKIP() << "no IPv6 loopback here: " << error.what();
  }
  ASSERT_EQ(server->uri().rfind("tcp:[::1]:", 0), 0u) << server->uri();
  const RunResult result = RunProgram(kCli, {"--port", server->uri(), "read", "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("     1  00000000"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace prncfg::e2e
