// The end-to-end fixture: scratch directories, prncfg runs and prncfg-sim
// servers over TCP and a pseudo-terminal.
#include "e2e_fixture.h"

#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace prncfg::e2e {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "prncfg-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

SimServer::SimServer(const std::vector<std::string>& args, const std::string& stderr_file)
    : process_(std::make_unique<ChildProcess>(Spawn{kSim, args, stderr_file, -1})) {
  std::string line;
  const std::string prefix = "listening ";
  if (!process_->ReadLine(line, 10000) || line.compare(0, prefix.size(), prefix) != 0) {
    throw std::runtime_error("prncfg-sim did not say where it listens; it printed '" + line +
                             "'; its stderr: " + ReadFile(stderr_file));
  }
  uri_ = line.substr(prefix.size());
}

const char* TransportName(Transport transport) {
  switch (transport) {
    case Transport::kInProcess:
      return "InProcess";
    case Transport::kTcp:
      return "Tcp";
    case Transport::kPty:
      return "Pty";
    case Transport::kUsbNode:
      return "UsbNode";
  }
  return "?";
}

PrinterUnderTest::PrinterUnderTest(Transport transport, const TempDir& dir,
                                   const std::vector<std::string>& sim_args)
    : state_file_(dir.File("printer-state.json")) {
  if (transport == Transport::kInProcess) {
    uri_ = "sim:" + state_file_;
    return;
  }
  std::vector<std::string> args = {"--state", state_file_};
  if (transport == Transport::kTcp) {
    args.insert(args.end(), {"--tcp", "127.0.0.1:0"});
  } else {
    args.push_back("--pty");
  }
  args.insert(args.end(), sim_args.begin(), sim_args.end());
  server_ = std::make_unique<SimServer>(args, dir.File("sim-stderr.txt"));
  uri_ = server_->uri();
  const std::string serial = "serial:";
  if (transport == Transport::kUsbNode && uri_.rfind(serial, 0) == 0) {
    uri_ = "usblp:" + uri_.substr(serial.size());
  }
}

RunResult PrinterUnderTest::Cli(const std::vector<std::string>& args, int timeout_ms) const {
  std::vector<std::string> full = {"--port", uri_, "--timeout", std::to_string(timeout_ms)};
  full.insert(full.end(), args.begin(), args.end());
  return RunProgram(kCli, full);
}

nlohmann::json PrinterUnderTest::CliJson(const std::vector<std::string>& args, int* status,
                                         int timeout_ms) const {
  std::vector<std::string> full = {"--json"};
  full.insert(full.end(), args.begin(), args.end());
  const RunResult result = Cli(full, timeout_ms);
  if (status != nullptr) *status = result.status;
  return ParseJson(result.out);
}

Terminal::Terminal(unsigned short columns) {
  const winsize size{24, columns, 0, 0};
  if (openpty(&master_, &slave_, nullptr, nullptr, columns > 0 ? &size : nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
}

Terminal::~Terminal() {
  if (slave_ >= 0) close(slave_);
  close(master_);
}

void Terminal::CloseSlave() {
  close(slave_);
  slave_ = -1;
}

bool Terminal::WaitFor(const std::string& text, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(test::ScaledMs(timeout_ms));
  while (seen_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[1024];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen_.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

const std::string& Terminal::Rest() {
  WaitFor(std::string(1, '\0'), 200);  // a NUL never comes: reads to the end
  return seen_;
}

nlohmann::json ParseJson(const std::string& text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << "not JSON (" << error.what() << "): " << text;
    return nullptr;
  }
}

std::map<int, std::string> StateSwitches(const std::string& state_file) {
  std::map<int, std::string> switches;
  const auto doc = ParseJson(ReadFile(state_file));
  if (!doc.is_object() || !doc.contains("switches")) return switches;
  for (const auto& [number, bits] : doc["switches"].items()) {
    switches[std::stoi(number)] = bits.get<std::string>();
  }
  return switches;
}

}  // namespace prncfg::e2e
