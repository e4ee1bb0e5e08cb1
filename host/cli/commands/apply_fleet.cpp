// `prncfg apply PROFILE --ports FILE`: one profile on many printers from one
// process, a few at a time, each printer's status told as the library
// reported it, so that a fleet's run says which printers changed, which did
// not, and which may have.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "cli/commands/apply_profile.h"
#include "cli/files/printer_list.h"
#include "cli/output/console.h"
#include "cli/output/failure.h"
#include "cli/output/messages.h"
#include "cli/printer/switch_text.h"

namespace prncfg::cli {
namespace {

enum class Status { kChanged, kUnchanged, kWouldChange, kFailed, kUnreachable };

const char* StatusName(Status status) {
  constexpr const char* kNames[] = {"changed", "unchanged", "wouldChange", "failed", "unreachable"};
  return kNames[static_cast<int>(status)];
}

struct PrinterOutcome {
  Status status = Status::kFailed;
  std::vector<SwitchOutcome> switches;
  std::optional<Failure> error;
};

// A failure is "unreachable" when nothing can have reached the printer's
// settings: the port did not open, or the printer sent no byte at all (a
// printer that answers nothing never acknowledged user setting mode, so no
// set command followed).
PrinterOutcome FailedOutcome(const Failure& failure, const Session* session) {
  PrinterOutcome outcome;
  outcome.error = failure;
  const bool mayHaveChanged = failure.Details().value("mayHaveChanged", false);
  const bool answered = session != nullptr && session->Answered();
  outcome.status = failure.Kind() != FailureKind::kInterrupted && !mayHaveChanged && !answered
                       ? Status::kUnreachable
                       : Status::kFailed;
  return outcome;
}

PrinterOutcome ApplyToOne(const GlobalOptions& global, const ListedPrinter& printer,
                          const Profile& profile, const ApplyChoices& shared) {
  GlobalOptions options = global;
  options.port = printer.uri;
  options.portGiven = true;
  options.quiet = true;  // no progress bar: many printers share the terminal
  options.progressListener = nullptr;
  ApplyChoices choices = shared;
  choices.port = printer.uri;
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(options);
    std::string backup;
    PrinterOutcome outcome;
    outcome.switches = ApplyOnSession(*session, profile, choices, backup);
    const bool differs = ChangedCount(outcome.switches) > 0;
    outcome.status = !differs        ? Status::kUnchanged
                     : choices.check ? Status::kWouldChange
                                     : Status::kChanged;
    return outcome;
  } catch (const Failure& failure) {
    return FailedOutcome(failure, session.get());
  } catch (const std::exception& error) {
    return FailedOutcome(
        Failure(FailureKind::kPort, std::string("Unexpected failure: ") + error.what()),
        session.get());
  }
}

ordered_json ErrorJson(const Failure& failure) {
  ordered_json error = {
      {"kind", FailureKindName(failure.Kind())},
      {"message", failure.what()},
      {"code", failure.Code() ? ordered_json(*failure.Code()) : nullptr},
      {"mayHaveChanged", false},
      {"mayBeInUserSettingMode", failure.MayBeInUserMode()},
  };
  for (const auto& [key, value] : failure.Details().items()) error[key] = value;
  return error;
}

ordered_json PrinterJson(const ListedPrinter& printer, const PrinterOutcome& outcome) {
  return {{"name", printer.name},
          {"port", printer.uri},
          {"status", StatusName(outcome.status)},
          {"switches", SwitchesJson(outcome.switches)},
          {"error", outcome.error ? ErrorJson(*outcome.error) : ordered_json(nullptr)}};
}

// "shop-12  changed: switches 5, 8" and the like, one line per printer.
std::string PrinterLine(const ListedPrinter& printer, const PrinterOutcome& outcome,
                        bool verified) {
  std::string line = printer.name + "  ";
  std::vector<MemorySwitchRecord> differing;
  for (const auto& s : outcome.switches) {
    if (!s.changedBits.empty()) differing.push_back(s.before);
  }
  switch (outcome.status) {
    case Status::kChanged:
      line += "changed " + SwitchNames(differing) + (verified ? ", read back" : ", not read back");
      break;
    case Status::kUnchanged:
      line += "already as wanted";
      break;
    case Status::kWouldChange:
      line += "would change " + SwitchNames(differing);
      break;
    case Status::kUnreachable:
    case Status::kFailed: {
      const Failure& failure = *outcome.error;
      line += std::string(outcome.status == Status::kUnreachable ? "unreachable" : "failed") +
              (failure.Details().value("mayHaveChanged", false) ? " (may have changed)" : "") +
              (failure.MayBeInUserMode() ? " (may be in user setting mode)" : "") + ": " +
              failure.what();
      break;
    }
  }
  return line + "\n";
}

// Hands the printers to the workers in the list's order and their outcomes
// back to the main thread, which alone prints.
class Dispatcher {
 public:
  explicit Dispatcher(size_t count) : outcomes_(count) {}

  // The next printer's index, or nothing once the list is done or an
  // interrupt was held (the printers under way finish their step).
  std::optional<size_t> Next() {
    if (InterruptHeld()) return std::nullopt;
    const size_t index = next_++;
    if (index >= outcomes_.size()) return std::nullopt;
    return index;
  }

  void Finished(size_t index, PrinterOutcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    outcomes_[index] = std::move(outcome);
    finished_.push_back(index);
    changed_.notify_one();
  }

  void WorkerDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++doneWorkers_;
    changed_.notify_one();
  }

  // The next finished printer, or nothing once every worker is done and
  // every outcome handed over.
  std::optional<size_t> WaitFinished(size_t workers) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !finished_.empty() || doneWorkers_ == workers; });
    if (finished_.empty()) return std::nullopt;
    const size_t index = finished_.front();
    finished_.pop_front();
    return index;
  }

  std::vector<std::optional<PrinterOutcome>>& Outcomes() { return outcomes_; }

 private:
  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<size_t> finished_;
  size_t doneWorkers_ = 0;
  std::vector<std::optional<PrinterOutcome>> outcomes_;
};

}  // namespace

int ApplyToListedPrinters(const Invocation& in, const Profile& profile) {
  const std::string& listPath = in.arguments.Text("--ports");
  if (in.global.portGiven) {
    throw UsageError("--ports FILE names the printers; leave out --port.");
  }
  if (in.arguments.Given("--backup")) {
    throw UsageError(
        "--backup names one file, and --ports many printers; back them up one by one with "
        "prncfg --port URI backup.");
  }
  if (in.global.trace) {
    throw UsageError("--trace shows one printer's bytes; trace one printer with --port URI.");
  }
  if (listPath == kStandardStream && profile.path == kStandardStream) {
    throw UsageError("The profile and the printer list cannot both come from standard input.");
  }
  const UserFile listFile{listPath, kPrinterListKind};
  const std::vector<ListedPrinter> printers = ParsePrinterList(listFile, listFile.Read());

  ApplyChoices choices;
  choices.check = in.arguments.Flag("--check");
  choices.verify = !in.arguments.Flag("--no-verify");
  const size_t jobs =
      std::min(printers.size(), static_cast<size_t>(std::stoi(in.arguments.Text("--jobs"))));

  Dispatcher dispatcher(printers.size());
  std::vector<std::thread> workers;
  {
    // Held for the whole run: the first interrupt lets each printer under way
    // finish its step and starts no other; a second one ends the run at once.
    HeldInterrupts held(kStillInUserModeHint, false);
    for (size_t i = 0; i < jobs; ++i) {
      try {
        workers.emplace_back([&] {
          while (const auto index = dispatcher.Next()) {
            dispatcher.Finished(*index, ApplyToOne(in.global, printers[*index], profile, choices));
          }
          dispatcher.WorkerDone();
        });
      } catch (const std::system_error& error) {
        // A system short of threads gets the run with the workers it gave.
        if (!workers.empty()) break;
        throw Failure(FailureKind::kPort,
                      std::string("Cannot start a thread for the printers: ") + error.what() + ".");
      }
    }
    std::optional<Failure> lostOutput;
    while (const auto index = dispatcher.WaitFinished(workers.size())) {
      if (in.output.Json() || lostOutput) continue;
      const PrinterOutcome& outcome = *dispatcher.Outcomes()[*index];
      const bool isResult = outcome.status == Status::kFailed ||
                            outcome.status == Status::kUnreachable ||
                            outcome.status == Status::kWouldChange;
      if (in.output.Quiet() && !isResult) continue;
      try {
        in.output.Text(PrinterLine(printers[*index], outcome, choices.verify));
      } catch (const Failure& failure) {
        lostOutput = failure;  // the printers under way still finish
      }
    }
    for (auto& worker : workers) worker.join();
    if (lostOutput) throw *lostOutput;
  }

  // Printers never started because of an interrupt are failures that sent
  // nothing.
  auto& outcomes = dispatcher.Outcomes();
  for (auto& outcome : outcomes) {
    if (outcome) continue;
    outcome = PrinterOutcome{};
    outcome->error = Failure(FailureKind::kInterrupted, "Not started: the run was interrupted.");
  }

  size_t counts[5] = {};
  const bool interrupted = InterruptHeld();
  ordered_json list = ordered_json::array();
  for (size_t i = 0; i < printers.size(); ++i) {
    ++counts[static_cast<int>(outcomes[i]->status)];
    list.push_back(PrinterJson(printers[i], *outcomes[i]));
  }
  const size_t failed = counts[static_cast<int>(Status::kFailed)];
  const size_t unreachable = counts[static_cast<int>(Status::kUnreachable)];
  const size_t differed =
      counts[static_cast<int>(Status::kChanged)] + counts[static_cast<int>(Status::kWouldChange)];

  ordered_json fields = {{"file", profile.path}};
  fields["ports"] = listPath;
  fields["check"] = choices.check;
  fields["printers"] = list;
  ordered_json summary = ordered_json::object();
  for (const Status status : {Status::kChanged, Status::kUnchanged, Status::kWouldChange,
                              Status::kFailed, Status::kUnreachable}) {
    summary[StatusName(status)] = counts[static_cast<int>(status)];
  }
  fields["summary"] = summary;

  const std::string summaryText =
      std::to_string(printers.size()) + (printers.size() == 1 ? " printer: " : " printers: ") +
      std::to_string(counts[static_cast<int>(Status::kChanged)]) + " changed, " +
      std::to_string(counts[static_cast<int>(Status::kUnchanged)]) + " already as wanted, " +
      (choices.check
           ? std::to_string(counts[static_cast<int>(Status::kWouldChange)]) + " would change, "
           : std::string()) +
      std::to_string(failed) + " failed, " + std::to_string(unreachable) + " unreachable.";

  if (interrupted || failed + unreachable > 0) {
    const std::string message =
        interrupted ? "Interrupted: the printers under way finished their step; no other was "
                      "started."
                    : std::to_string(failed + unreachable) + " of " +
                          std::to_string(printers.size()) + " printers failed or were unreachable.";
    throw Failure(interrupted ? FailureKind::kInterrupted : FailureKind::kPrinter, message)
        .WithResult(fields, summaryText + "\n");
  }
  if (in.output.Json()) {
    in.output.Document(fields);
  } else {
    in.output.Text(summaryText + "\n");
  }
  return in.arguments.Flag("--exit-code") && differed > 0 ? kExitDifferent : kExitOk;
}

}  // namespace prncfg::cli
