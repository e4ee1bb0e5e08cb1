// One conversation with a printer: the connection that the port URI names,
// the library engine over it, and the progress reports of its operations.
#pragma once

#include <prncfg.h>

#include <memory>
#include <string>
#include <vector>

#include "connection.h"
#include "progress.h"

namespace prncfg::cli {

struct GlobalOptions {
  std::string port = "sim:";
  int timeoutMs = 2000;
  bool json = false;
  bool trace = false;
  bool quiet = false;
};

class Session {
 public:
  // Opens the connection; throws a Failure when the URI is malformed (usage)
  // or the device cannot be opened (port). Progress is drawn on stderr when
  // ShouldDrawProgress() says so.
  explicit Session(const GlobalOptions& options);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Each throws a printer Failure with the result code's message when the
  // library does not return PRNCFG_OK. ReadSwitches expects records whose
  // bits are all kKeepBit (as ParseSwitchList and RecordsFor make them), so
  // that a failure can name the switch that got no answer.
  void ReadSwitches(std::vector<MemorySwitchRecord>& records);
  void WriteSwitches(std::vector<MemorySwitchRecord>& records);
  void GetSetting(PrinterSetting& setting);
  void SetSetting(PrinterSetting& setting);

 private:
  // Throws for any result but PRNCFG_OK; `hint` is added to the message.
  void Check(int32_t result, bool is_write, const std::string& hint = "");

  // First: the engine holds it as its callback context, so it goes last.
  Progress progress_;
  std::unique_ptr<host::Connection> connection_;
  std::unique_ptr<host::PortBinding> binding_;
  struct EngineCloser {
    void operator()(PrncfgEngine* engine) const { Finalize(&engine); }
  };
  // Declared last: the engine goes before the binding and the connection.
  std::unique_ptr<PrncfgEngine, EngineCloser> engine_;
};

}  // namespace prncfg::cli
