// One engine over one open connection: the library calls of the commands and
// the Failure, with its hints, for every result but PRNCFG_OK.
#include "cli/printer/session.h"

#include <cstdio>

#include "cli/output/console.h"
#include "cli/output/failure.h"
#include "cli/output/listing.h"
#include "cli/output/messages.h"
#include "cli/printer/switch_text.h"
#include "ports/sim_connection.h"

namespace prncfg::cli {
namespace {

// --trace: one line per chunk, "-> " for bytes sent and "<- " for bytes
// received, sixteen bytes to a line.
void TraceBytes(host::TraceDirection direction, const uint8_t* bytes, size_t count) {
  const char* arrow = direction == host::TraceDirection::kSent ? "->" : "<-";
  for (size_t start = 0; start < count; start += 16) {
    std::fprintf(stderr, "%s", start == 0 ? arrow : "  ");
    for (size_t i = start; i < count && i < start + 16; ++i)
      std::fprintf(stderr, " %02x", bytes[i]);
    std::fputc('\n', stderr);
  }
}

// The write's progress reports are 0, 20, 40, 60, 80, 100; 60 comes once the
// printer has acknowledged user setting mode, and only 100 says it was ended.
constexpr int32_t kUserModeEntered = 60;
constexpr int32_t kUserModeEnded = 100;

// A read that stops without an answer after earlier switches were answered
// points at the switch itself rather than at the cable: the printer may not
// have it. The library fills the records in order, so the first one still
// holding PRNCFG_BIT_KEEP is the one that got no answer.
std::string MissingSwitchHint(int32_t result, const std::vector<MemorySwitchRecord>& records) {
  if (result != PRNCFG_ERR_NO_RESPONSE) return "";
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].bits[0] == PRNCFG_BIT_KEEP && records[i - 1].bits[0] != PRNCFG_BIT_KEEP) {
      return "The printer answered for switch " + std::to_string(records[i - 1].number) +
             " but not for switch " + std::to_string(records[i].number) +
             ", so it may not have that switch.";
    }
  }
  return "";
}

}  // namespace

std::unique_ptr<host::Connection> OpenPort(const GlobalOptions& options,
                                           std::shared_ptr<size_t> received) {
  host::ConnectionOptions connectionOptions;
  connectionOptions.timeoutMs = options.timeoutMs;
  connectionOptions.trace = [received, trace = options.trace](host::TraceDirection direction,
                                                              const uint8_t* bytes, size_t count) {
    if (received && direction == host::TraceDirection::kReceived) *received += count;
    if (trace) TraceBytes(direction, bytes, count);
  };
  try {
    return host::OpenConnection(options.port, connectionOptions);
  } catch (const host::ConnectionError& error) {
    throw Failure(error.kind() == host::ConnectionError::Kind::kBadUri ? FailureKind::kUsage
                                                                       : FailureKind::kPort,
                  error.what());
  }
}

Session::Session(const GlobalOptions& options)
    : progress_(stderr, ShouldDrawProgress(options.quiet, options.json, options.trace),
                options.progressListener),
      owned_(options.connection == nullptr ? OpenPort(options, received_) : nullptr),
      connection_(options.connection == nullptr ? owned_.get() : options.connection) {
  binding_ = std::make_unique<host::PortBinding>(*connection_);
  engine_.reset(Initialize(binding_->port()));
  if (!engine_) Check(PRNCFG_ERR_MEMORY, Operation::kRead, true, "");
  Check(RegisterCallback(engine_.get(), &Progress::Callback, &progress_), Operation::kRead, true,
        "");
}

void Session::Check(int32_t result, Operation operation, bool leavesUserMode,
                    const std::string& step, const std::string& hint) {
  progress_.Finish();
  const bool inUserMode = operation == Operation::kWrite && progress_.Last() >= kUserModeEntered &&
                          (result != PRNCFG_OK || !leavesUserMode) &&
                          (result == PRNCFG_OK || progress_.Last() < kUserModeEnded);
  // The set command follows the printer's acknowledgement of user setting
  // mode at once: from then on it may have been sent.
  const bool setMaybeSent = operation == Operation::kWrite && progress_.Last() >= kUserModeEntered;
  std::string message = result == PRNCFG_OK ? std::string() : ResultMessage(result, operation);
  // What the port saw (a peer that hung up, a device that never stopped
  // sending) says more than the result code alone.
  if (result != PRNCFG_OK) {
    const std::string reason = connection_->FailureReason();
    if (!reason.empty()) message += " " + reason;
  }
  if (!hint.empty()) message += " " + hint;
  if (result == PRNCFG_OK && !step.empty()) done_.push_back(step);
  if (InterruptHeld()) {
    std::string text = "Interrupted";
    if (!done_.empty()) text += " after it " + Listed(done_);
    text += result == PRNCFG_OK ? "." : "; then this failed: " + message;
    if (operation == Operation::kWrite) {
      text += inUserMode ? std::string(" ") + kStillInUserModeHint
                         : " The printer is not in user setting mode.";
    }
    text += " Nothing more was done.";
    Failure interrupted(FailureKind::kInterrupted, text, std::nullopt, inUserMode);
    if (setMaybeSent) interrupted.MayHaveChanged();
    throw interrupted;
  }
  if (result == PRNCFG_OK) return;
  if (inUserMode) message += std::string(" ") + kStillInUserModeHint;
  Failure failure(FailureKind::kPrinter, message, result, inUserMode);
  if (setMaybeSent) failure.MayHaveChanged();
  throw failure;
}

void Session::ReadSwitches(std::vector<MemorySwitchRecord>& records) {
  progress_.Begin("Reading");
  int32_t result = PRNCFG_OK;
  {
    HeldInterrupts held("", progress_.Drawing());
    result = GetMemorySwitchSettings(engine_.get(), static_cast<int32_t>(records.size()),
                                     records.data());
  }
  Check(result, Operation::kRead, true, "read " + SwitchNames(records),
        MissingSwitchHint(result, records));
}

void Session::WriteSwitches(std::vector<MemorySwitchRecord>& records) {
  progress_.Begin("Writing");
  int32_t result = PRNCFG_OK;
  {
    HeldInterrupts held(kStillInUserModeHint, progress_.Drawing());
    result = SetMemorySwitchSettings(engine_.get(), static_cast<int32_t>(records.size()),
                                     records.data());
  }
  Check(result, Operation::kWrite, true, "wrote " + SwitchNames(records));
  CheckStateSaved();
}

void Session::CheckStateSaved() const {
  const auto* sim = dynamic_cast<const host::SimConnection*>(connection_);
  if (sim == nullptr || sim->SaveError().empty()) return;
  throw Failure(FailureKind::kPort, sim->SaveError() +
                                        " The virtual printer's file keeps the switches it had "
                                        "before this command.");
}

void Session::GetSetting(PrinterSetting& setting) {
  progress_.Begin("Reading");
  int32_t result = PRNCFG_OK;
  {
    HeldInterrupts held("", progress_.Drawing());
    result = GetPrinterSetting(engine_.get(), &setting);
  }
  Check(result, Operation::kRead, true, "read the settings");
}

void Session::SetSetting(PrinterSetting& setting) {
  progress_.Begin("Writing");
  int32_t result = PRNCFG_OK;
  {
    HeldInterrupts held(kStillInUserModeHint, progress_.Drawing());
    result = SetPrinterSetting(engine_.get(), &setting);
  }
  Check(result, Operation::kWrite, setting.skipExit == 0, "wrote the settings");
  CheckStateSaved();
}

}  // namespace prncfg::cli
