// What the Windows end-to-end tests share: prncfg.exe run under Wine, and a
// prncfg-sim that it reaches over TCP on 127.0.0.1 or over a COM port of the
// Wine prefix linked to the sim's pseudo-terminal.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace prncfg::windows_e2e {

using e2e::RunResult;
using e2e::TempDir;

// Set by scripts/test-windows-cli: PRNCFG_WINE (the Wine loader for the
// architecture of the exe), PRNCFG_EXE (prncfg.exe) and WINEPREFIX (a fresh
// prefix whose wineserver keeps running).
struct WineSetup {
  std::string wine;
  std::string exe;
  std::string prefix;
};
const WineSetup& Wine();

// The Windows path of a Linux one: Wine's drive Z: is the root.
std::string WindowsPath(const std::string& path);

// Runs prncfg.exe with `args`; its CRLF line ends are read as LF.
RunResult RunExe(const std::vector<std::string>& args, int timeoutMs = 60000);

enum class Line { kTcp, kCom };
const char* LineName(Line line);
inline void PrintTo(Line line, std::ostream* os) { *os << LineName(line); }

// The COM port the tests link to the sim's pty. It is above 9, where the
// system needs the \\.\COMn form, and prncfg must supply it.
constexpr const char* kComPort = "COM12";

// prncfg-sim (with --verbose, its log in sim-stderr.txt of `dir`) serving
// one line, with its state file in `dir`; the COM link is removed with it.
class WindowsPrinter {
 public:
  WindowsPrinter(Line line, const TempDir& dir, const std::vector<std::string>& simArgs = {});
  ~WindowsPrinter();
  WindowsPrinter(const WindowsPrinter&) = delete;
  WindowsPrinter& operator=(const WindowsPrinter&) = delete;

  // "tcp:127.0.0.1:PORT" or "serial:COM12".
  const std::string& uri() const { return uri_; }
  const std::string& stateFile() const { return printer_.state_file(); }
  // What prncfg-sim logged: one line per command it understood.
  std::string SimLog() const;
  // The switches in the state file once the printer has carried out every
  // command sent so far: prncfg.exe does not wait for the last ones, but the
  // printer answers in order, so a read through it waits for them.
  std::map<int, std::string> SavedSwitches() const;

  // prncfg.exe --port URI --timeout MS ARGS...
  RunResult Run(const std::vector<std::string>& args, int timeoutMs = test::ScaledMs(2000)) const;

 private:
  std::string logFile_;
  e2e::PrinterUnderTest printer_;
  std::string link_;
  std::string uri_;
};

}  // namespace prncfg::windows_e2e
