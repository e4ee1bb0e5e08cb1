// What the end-to-end tests share: a temporary directory per test, the
// prncfg-sim server, and running prncfg against a printer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_time.h"

namespace prncfg::e2e {

inline const std::string kCli = PRNCFG_CLI_PATH;
inline const std::string kSim = PRNCFG_SIM_PATH;

// A directory that lives as long as the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);  // empty when missing
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// prncfg-sim started with `args`; uri() is what it printed after "listening ".
class SimServer {
 public:
  SimServer(const std::vector<std::string>& args, const std::string& stderr_file);
  const std::string& uri() const { return uri_; }
  ChildProcess& process() { return *process_; }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string uri_;
};

// The ways prncfg reaches a printer: the built-in sim: port, prncfg-sim over
// TCP, and prncfg-sim's pseudo-terminal as a serial port and as a USB
// printer-class node (a device file that is read and written as it is).
enum class Transport { kInProcess, kTcp, kPty, kUsbNode };
const char* TransportName(Transport transport);
inline void PrintTo(Transport transport, std::ostream* os) { *os << TransportName(transport); }

// A virtual printer on one transport, with its state file in `dir`, and
// prncfg run against it.
class PrinterUnderTest {
 public:
  PrinterUnderTest(Transport transport, const TempDir& dir,
                   const std::vector<std::string>& sim_args = {});
  const std::string& uri() const { return uri_; }
  const std::string& state_file() const { return state_file_; }

  // prncfg --port URI --timeout MS ARGS...; the default is a wait for an
  // answer, scaled to the machine.
  RunResult Cli(const std::vector<std::string>& args, int timeout_ms = test::ScaledMs(2000)) const;
  // The same with --json; the document on stdout, parsed (null when stdout
  // does not parse, which fails the test).
  nlohmann::json CliJson(const std::vector<std::string>& args, int* status = nullptr,
                         int timeout_ms = test::ScaledMs(2000)) const;

 private:
  std::unique_ptr<SimServer> server_;
  std::string uri_;
  std::string state_file_;
};

// A pseudo-terminal to give a child as stderr, so that prncfg draws its
// progress bar; what the child writes collects here.
class Terminal {
 public:
  // `columns` 0: a terminal of no stated size.
  explicit Terminal(unsigned short columns = 0);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int slave() const { return slave_; }
  // Once the child holds it, the test's copy goes, so that the end of the
  // child shows as the end of the terminal.
  void CloseSlave();
  // Reads until `text` has been seen or timeout_ms (scaled) has passed.
  bool WaitFor(const std::string& text, int timeout_ms);
  // Everything seen, read on until the terminal stays quiet.
  const std::string& Rest();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string seen_;
};

// Parses a document printed by prncfg --json; adds a failure when it does not
// parse.
nlohmann::json ParseJson(const std::string& text);

// Bits 8..1 of every switch in a virtual printer's state file.
std::map<int, std::string> StateSwitches(const std::string& state_file);

}  // namespace prncfg::e2e
