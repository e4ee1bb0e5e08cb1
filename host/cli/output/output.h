// Where the commands print: a table or a sentence for people on stdout, or
// with --json exactly one JSON document on stdout per run, success or failure.
// Errors go to stderr as one line for people; with --json they are the
// document on stdout instead. The printing shared by several commands is here.
#pragma once

#include <prncfg.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/output/failure.h"

namespace prncfg::cli {

using nlohmann::ordered_json;

class Output {
 public:
  Output(bool json, bool quiet, std::FILE* out = stdout, std::FILE* err = stderr)
      : json_(json), quiet_(quiet), out_(out), err_(err) {}
  // Everything that would go to stdout is appended to `capture` instead: the
  // technician's screen answers a request with the document a command prints.
  Output(bool json, bool quiet, std::string* capture)
      : json_(json), quiet_(quiet), out_(stdout), err_(stderr), capture_(capture) {}

  // The command being run ("read", "settings get", ...), named in JSON output;
  // empty while the command line has not been understood.
  void SetCommand(const std::string& command) { command_ = command; }

  bool Json() const { return json_; }
  // Confirmations are left out; tables that are the result are not.
  bool Quiet() const { return quiet_; }

  // --json: the document {"ok": true, "command": ..., then `fields`}.
  void Document(const ordered_json& fields);
  // For people, on stdout.
  void Text(const std::string& text);

  void Error(const Failure& failure);

 private:
  bool json_;
  bool quiet_;
  std::FILE* out_;
  std::FILE* err_;
  std::string* capture_ = nullptr;
  std::string command_;
};

// Two lowercase hex digits.
std::string Hex(uint8_t value);
// `text` padded with spaces to `width`, and at least one space after it.
std::string Padded(const std::string& text, size_t width);

}  // namespace prncfg::cli
