// What is Windows' own in prncfg.exe, under Wine: the ports it refuses or
// cannot open, the sim: state file under a Windows path, the help's port
// names, and the progress bar on a console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "loopback_listener.h"
#include "wine_printer.h"

namespace prncfg::windows_e2e {
namespace {

TEST(WindowsPorts, UsbPrinterNodesAreRefusedWithThePortsToUse) {
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"--port", "usblp:/dev/usb/lp0", "read"};
    if (json) args.insert(args.begin(), "--json");
    const RunResult result = RunExe(args);
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    const std::string message =
        json ? e2e::ParseJson(result.out)["error"]["message"].get<std::string>() : result.err;
    EXPECT_NE(message.find("not available on Windows"), std::string::npos) << message;
    EXPECT_NE(message.find("serial:COM3"), std::string::npos) << message;
    EXPECT_NE(message.find("tcp:HOST"), std::string::npos) << message;
  }
}

// A TCP printer port that takes the connection and closes it at once: the
// command fails, and the message says that the connection closed.
TEST(WindowsPorts, TcpPeerThatHangsUp) {
  const test::LoopbackListener listener;
  std::thread peer([&listener] {
    const int connection = accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) close(connection);
  });
  const std::string uri = listener.uri();
  const RunResult result = RunExe({"--port", uri, "read", "1"});
  shutdown(listener.fd(), SHUT_RDWR);  // wakes accept() if prncfg.exe never came
  peer.join();
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("The connection closed while"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(uri), std::string::npos) << result.err;
}

// A COM port whose far side goes away while prncfg.exe waits for a reply
// (prncfg-sim killed) ends the command at once with the closed connection, as
// on Linux, and the wait costs no CPU time.
TEST(WindowsPorts, ComPortThatHangsUp) {
  TempDir dir;
  e2e::SimServer sim({"--pty", "--silent"}, dir.File("sim-stderr.txt"));
  const std::string link = Wine().prefix + "/dosdevices/com12";
  ::unlink(link.c_str());
  ASSERT_EQ(::symlink(sim.uri().substr(std::string("serial:").size()).c_str(), link.c_str()), 0);
  const int timeoutMs = test::ScaledMs(12000);
  const auto start = std::chrono::steady_clock::now();
  e2e::ChildProcess exe(e2e::Spawn{Wine().wine,
                                   {Wine().exe, "--port", std::string("serial:") + kComPort,
                                    "--timeout", std::to_string(timeoutMs), "read", "1"},
                                   "",
                                   -1});
  // Wine takes a moment to start; then the request is sent and its reply
  // waited for.
  std::this_thread::sleep_for(std::chrono::milliseconds(test::ScaledMs(2500)));
  ::kill(sim.process().pid(), SIGKILL);
  sim.process().Stop();
  const int status = exe.Collect(60000);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::unlink(link.c_str());
  EXPECT_EQ(status, 1) << exe.err();
  EXPECT_NE(exe.err().find("connection closed"), std::string::npos) << exe.err();
  EXPECT_LT(wall, timeoutMs / 2000.0) << "the hang-up was not noticed before --timeout";
  EXPECT_LT(exe.cpu_seconds(), wall / 4)
      << "prncfg.exe spun while waiting (" << exe.cpu_seconds() << " s of CPU in " << wall << " s)";
}

TEST(WindowsPorts, ComPortThatDoesNotExist) {
  const RunResult result = RunExe({"--port", "serial:COM99", "read"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Cannot open the serial port COM99"), std::string::npos) << result.err;
}

TEST(WindowsPorts, ClosedTcpPortIsRefused) {
  // A port on 127.0.0.1 that nobody listens on: a sim started and stopped.
  std::string uri;
  {
    TempDir dir;
    WindowsPrinter printer(Line::kTcp, dir);
    uri = printer.uri();
  }
  const RunResult result = RunExe({"--port", uri, "--timeout", "1000", "read"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Cannot connect to the printer at 127.0.0.1:"), std::string::npos)
      << result.err;
}

// The built-in printer keeps its state in a file named the Windows way, and
// replaces it whole on every write.
TEST(WindowsPorts, SimStateFileWithAWindowsPath) {
  TempDir dir;
  const std::string port = "sim:" + WindowsPath(dir.File("state.json"));
  RunResult result = RunExe({"--port", port, "set", "7.2=1"});
  ASSERT_EQ(result.status, 0) << result.err;
  result = RunExe({"--port", port, "write", "4=11000011"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto saved = e2e::StateSwitches(dir.File("state.json"));
  EXPECT_EQ(saved.at(7), "00000010");
  EXPECT_EQ(saved.at(4), "11000011");
  result = RunExe({"--port", port, "read", "7"});
  EXPECT_NE(result.out.find("     7  00000010   02"), std::string::npos) << result.out;
  // No temporary file is left beside it (its lock file stays).
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
}

// Wine gives a program whose stderr is a terminal a console there, drawn
// with its own control sequences; what it shows is the bar.
std::string ShownOnConsole(const std::vector<std::string>& args) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return "";
  }
  std::vector<std::string> full = {Wine().exe};
  full.insert(full.end(), args.begin(), args.end());
  std::string drawn;
  {
    e2e::ChildProcess child(e2e::Spawn{Wine().wine, full, "", slave});
    close(slave);
    EXPECT_EQ(child.Collect(60000), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) drawn.append(buffer, n);
  }
  close(master);
  // Drops the control sequences (ESC [ ... final letter) between the characters.
  std::string shown;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] == '\x1b' && i + 1 < drawn.size() && drawn[i + 1] == '[') {
      i += 2;
      while (i < drawn.size() && !std::isalpha(static_cast<unsigned char>(drawn[i]))) ++i;
      continue;
    }
    shown += drawn[i];
  }
  return shown;
}

TEST(WindowsConsole, ProgressBarOnlyOnAConsole) {
  const std::string shown = ShownOnConsole({"--port", "sim:", "read"});
  EXPECT_NE(shown.find("Reading ["), std::string::npos) << shown;
  EXPECT_NE(shown.find("100%"), std::string::npos) << shown;
  EXPECT_EQ(ShownOnConsole({"--port", "sim:", "--quiet", "read"}).find("Reading"),
            std::string::npos);
}

TEST(WindowsPorts, HelpNamesComPorts) {
  RunResult result = RunExe({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("serial:COMn"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("usblp"), std::string::npos) << result.out;
  result = RunExe({"read", "--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("prncfg --port serial:COM3 read"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace prncfg::windows_e2e
