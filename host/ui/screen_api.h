// The screen's JSON API: each request runs the utility's own command and
// answers with the document `prncfg --json` prints for it, so the page,
// the utility and scripts share one vocabulary. docs/ui.md lists the calls.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/output/failure.h"
#include "cli/printer/session.h"
#include "files/model_file.h"
#include "ports/request_target.h"

namespace prncfg::ui {

// One answer: HTTP status, content type and body; a download names its file.
struct Answer {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::string downloadName;  // Content-Disposition: attachment; empty for none
};

// A port the screen may be switched to. The browser names one by its index,
// never by a URI or path of its own.
struct PortChoice {
  std::string uri;
  std::string description;  // for people, as `prncfg ports` describes a port
};

// The document of a failure, as `prncfg --json` prints it, under `command`.
Answer FailureAnswer(const std::string& command, const cli::Failure& failure, int status = 0);

class ScreenApi {
 public:
  // `global`: the utility's options (its --timeout, --trace); the port is
  // the current choice's. `current`: none until one is chosen.
  ScreenApi(cli::GlobalOptions global, std::vector<PortChoice> ports,
            std::optional<size_t> current);

  // The models the screen offers, found on the search path when it starts
  // (and the --model file, when it is none of them), `current` the one
  // chosen; `refused` the files that could not be used.
  void OfferModels(std::vector<host::files::Model> models,
                   std::vector<host::files::RefusedModel> refused, std::optional<size_t> current);

  // Quick answers, on the server's thread.
  Answer Ports() const;
  Answer ChoosePort(const std::string& body);
  // The models offered, by index as the ports are, with the chosen one's
  // map (its fields, their values and defaults); choosing one by its index.
  Answer Models() const;
  Answer ChooseModel(const std::string& body);
  Answer Progress() const;
  // The sixteen options' names with the switch bit each stands for, from
  // the library's option table, so the page needs no copy of it.
  Answer Options() const;

  // Printer operations, one at a time, on the one thread that talks to the
  // printer (choosing a port counts). The chosen port is kept open from one
  // to the next: a serial line is not toggled for every request, and a
  // virtual printer without a state file keeps its switches. It is opened
  // again after a port or printer failure, and closed when another port is
  // chosen. `target` is the request target, its query split and decoded.
  Answer Read(const host::RequestTarget& target);
  Answer Settings();
  Answer Backup(const host::RequestTarget& target);
  Answer Apply(const host::RequestTarget& target, const std::string& body);

 private:
  // The options for one operation over the current port, open; throws a
  // usage Failure when none is chosen, and the open's Failure.
  cli::GlobalOptions OperationOptions();
  // Runs one operation, marked as running under `label` for Progress()
  // while it runs; a Failure is the answer of `command` that failed.
  Answer Operation(const std::string& label, const std::string& command,
                   const std::function<Answer()>& run);
  void Begin(const std::string& label);
  void End();

  cli::GlobalOptions global_;
  std::vector<PortChoice> ports_;
  mutable std::mutex mutex_;  // current_ and the progress fields
  std::optional<size_t> current_;
  std::vector<host::files::Model> models_;
  std::vector<host::files::RefusedModel> refusedModels_;
  std::optional<size_t> currentModel_;
  // The printer thread's alone: the port open, and which one it is.
  std::unique_ptr<host::Connection> open_;
  size_t openIndex_ = 0;
  bool running_ = false;
  std::string label_;
  int percent_ = 0;
};

}  // namespace prncfg::ui
