// prncfg.exe under Wine, and the prncfg-sim line it talks to.
#include "wine_printer.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace prncfg::windows_e2e {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(name) +
                             " is not set; run these tests through scripts/test-windows-cli");
  }
  return value;
}

std::string WithoutCarriageReturns(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

const WineSetup& Wine() {
  static const WineSetup setup{Environment("PRNCFG_WINE"), Environment("PRNCFG_EXE"),
                               Environment("WINEPREFIX")};
  return setup;
}

std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

RunResult RunExe(const std::vector<std::string>& args, int timeoutMs) {
  std::vector<std::string> full = {Wine().exe};
  full.insert(full.end(), args.begin(), args.end());
  RunResult result = e2e::RunProgram(Wine().wine, full, timeoutMs);
  result.out = WithoutCarriageReturns(result.out);
  result.err = WithoutCarriageReturns(result.err);
  return result;
}

const char* LineName(Line line) { return line == Line::kTcp ? "Tcp" : "Com"; }

namespace {

std::vector<std::string> Verbose(std::vector<std::string> args) {
  args.push_back("--verbose");
  return args;
}

}  // namespace

WindowsPrinter::WindowsPrinter(Line line, const TempDir& dir,
                               const std::vector<std::string>& simArgs)
    : logFile_(dir.File("sim-stderr.txt")),
      printer_(line == Line::kTcp ? e2e::Transport::kTcp : e2e::Transport::kPty, dir,
               Verbose(simArgs)) {
  if (line == Line::kTcp) {
    uri_ = printer_.uri();
    return;
  }
  // "serial:/dev/pts/N": the pty becomes COM12 of the Wine prefix.
  const std::string device = printer_.uri().substr(std::string("serial:").size());
  link_ = Wine().prefix + "/dosdevices/com12";
  ::unlink(link_.c_str());
  if (::symlink(device.c_str(), link_.c_str()) != 0) {
    throw std::runtime_error("cannot link " + link_ + " to " + device);
  }
  uri_ = std::string("serial:") + kComPort;
}

WindowsPrinter::~WindowsPrinter() {
  if (!link_.empty()) ::unlink(link_.c_str());
}

std::string WindowsPrinter::SimLog() const { return e2e::ReadFile(logFile_); }

std::map<int, std::string> WindowsPrinter::SavedSwitches() const {
  const RunResult result = Run({"read", "1"});
  if (result.status != 0) ADD_FAILURE() << "the printer did not answer: " << result.err;
  return e2e::StateSwitches(printer_.state_file());
}

RunResult WindowsPrinter::Run(const std::vector<std::string>& args, int timeoutMs) const {
  std::vector<std::string> full = {"--port", uri_, "--timeout", std::to_string(timeoutMs)};
  full.insert(full.end(), args.begin(), args.end());
  return RunExe(full);
}

}  // namespace prncfg::windows_e2e
