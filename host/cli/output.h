// What the commands print: a table or a sentence for people on stdout, or
// with --json exactly one JSON document on stdout per run, success or failure.
// Errors go to stderr as one line for people; with --json they are the
// document on stdout instead.
#pragma once

#include <prncfg.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "exit_status.h"
#include "settings_table.h"

namespace prncfg::cli {

// One switch whose bits differ between the printer and a backup file.
struct SwitchDifference {
  uint8_t number;
  std::string printer_bits;  // bit 8 first
  std::string file_bits;     // bit 8 first
  std::vector<int> bits;     // the bit numbers that differ, ascending
};

class Output {
 public:
  Output(bool json, bool quiet, std::FILE* out = stdout, std::FILE* err = stderr)
      : json_(json), quiet_(quiet), out_(out), err_(err) {}

  // The command being run ("read", "settings get", ...), named in JSON output;
  // empty while the command line has not been understood.
  void set_command(const std::string& command) { command_ = command; }

  // read
  void Switches(const std::vector<MemorySwitchRecord>& records);
  // write, set, restore. `file` is the restored file (empty for write and
  // set), `backup` the --backup file (empty when none was asked for).
  void Written(const std::vector<MemorySwitchRecord>& records, const std::string& file,
               const std::string& backup);
  // settings get
  void Settings(const std::vector<const SettingOption*>& options, const PrinterSetting& setting);
  // settings set
  void SettingsWritten(const std::vector<SettingChoice>& choices, bool skip_enter, bool skip_exit);
  // backup
  void BackedUp(const std::string& file, const std::vector<MemorySwitchRecord>& records);
  // diff: `compared` is the number of switches in the file.
  void Diff(const std::string& file, size_t compared,
            const std::vector<SwitchDifference>& differences);

  void Error(const Failure& failure);

  // For commands that make their own text or document (apply).
  bool json() const { return json_; }
  bool quiet() const { return quiet_; }
  void Print(const std::string& text);

 private:
  bool json_;
  bool quiet_;
  std::FILE* out_;
  std::FILE* err_;
  std::string command_;
};

}  // namespace prncfg::cli
