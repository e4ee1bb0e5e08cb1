// One conversation with a printer: the connection that the port URI names,
// the library engine over it, and the progress reports of its operations.
#pragma once

#include <prncfg.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/output/messages.h"
#include "cli/output/progress.h"
#include "ports/connection.h"
#include "ports/port_binding.h"

namespace prncfg::cli {

struct GlobalOptions {
  std::string port = "sim:";
  int timeoutMs = 2000;
  bool json = false;
  bool trace = false;
  bool quiet = false;
  // --model: a model id or file (files/model_file.h); empty when not given.
  std::string model;
  // True when --port was given, not taken from its default.
  bool portGiven = false;
  // Told of every progress report of the library, beside the bar.
  ProgressListener progressListener;
  // An open connection to `port` for the session to use instead of opening
  // its own (the screen keeps its port open from one request to the next);
  // it must outlive the session.
  host::Connection* connection = nullptr;
};

// Opens the connection that options.port names, as a session does; throws a
// Failure when the URI is malformed (usage) or the device cannot be opened
// (port). `received`, when given, counts the bytes the printer sends.
std::unique_ptr<host::Connection> OpenPort(const GlobalOptions& options,
                                           std::shared_ptr<size_t> received = nullptr);

class Session {
 public:
  // Opens the connection (or takes options.connection); throws as OpenPort
  // does. Progress is drawn on stderr when
  // ShouldDrawProgress() says so.
  explicit Session(const GlobalOptions& options);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Each throws a printer Failure with the result code's message when the
  // library does not return PRNCFG_OK. ReadSwitches expects records whose
  // bits are all PRNCFG_BIT_KEEP (as ParseSwitchList and RecordsFor make them), so
  // that a failure can name the switch that got no answer. An interrupt
  // during a call is held until it returns, then thrown as an interrupted
  // Failure that lists what was done.
  void ReadSwitches(std::vector<MemorySwitchRecord>& records);
  void WriteSwitches(std::vector<MemorySwitchRecord>& records);
  void GetSetting(PrinterSetting& setting);
  void SetSetting(PrinterSetting& setting);

  // A step of the command outside the library ("saved the backup to F"),
  // named when an interrupt stops the command.
  void Done(const std::string& step) { done_.push_back(step); }

  // True once the printer has sent any byte on this connection: a printer
  // that answered nothing at all was never reached, whatever was sent to it.
  // Counted on a connection the session opened, not on options.connection.
  bool Answered() const { return *received_ > 0; }

 private:
  // Throws for any result but PRNCFG_OK, and for a held interrupt; `step`
  // says what the call did, `hint` is added to a failure's message.
  void Check(int32_t result, Operation operation, bool leavesUserMode, const std::string& step,
             const std::string& hint = "");

  // A write to the sim: port whose state file could not be saved did not
  // last: throws a port Failure saying so.
  void CheckStateSaved() const;

  std::vector<std::string> done_;
  // Counted by the connection's trace sink, which outlives no connection.
  std::shared_ptr<size_t> received_ = std::make_shared<size_t>(0);
  // First: the engine holds it as its callback context, so it goes last.
  Progress progress_;
  std::unique_ptr<host::Connection> owned_;  // none when options.connection was given
  host::Connection* connection_;
  std::unique_ptr<host::PortBinding> binding_;
  struct EngineCloser {
    void operator()(PrncfgEngine* engine) const { Finalize(&engine); }
  };
  // Declared last: the engine goes before the binding and the connection.
  std::unique_ptr<PrncfgEngine, EngineCloser> engine_;
};

}  // namespace prncfg::cli
