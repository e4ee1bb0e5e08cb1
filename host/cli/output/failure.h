// The Failure that carries a command's end up to main(): its kind, its
// message, the library's result code and what was done before it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "cli/output/exit_status.h"

namespace prncfg::cli {

// What kind of failure ended a command; named in the --json error object.
// kOutput: stdout could not be written, so the report goes to stderr.
// kInterrupted: SIGINT or SIGTERM stopped the command after a library call.
// kReadBack: a write was sent, but its read-back reply could not be read, so
// what the printer holds is unknown.
enum class FailureKind { kUsage, kFile, kPort, kPrinter, kOutput, kInterrupted, kReadBack };

// "usage", "file", "port", "printer", "output", "interrupted" or "readback".
inline const char* FailureKindName(FailureKind kind) {
  constexpr const char* kNames[] = {"usage",  "file",        "port",    "printer",
                                    "output", "interrupted", "readback"};
  return kNames[static_cast<int>(kind)];
}

// Thrown by the commands; main() prints the message and exits with the status
// that belongs to the kind.
class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, const std::string& message,
          std::optional<int32_t> resultCode = std::nullopt, bool mayBeInUserMode = false)
      : std::runtime_error(message),
        kind_(kind),
        resultCode_(resultCode),
        mayBeInUserMode_(mayBeInUserMode) {}

  FailureKind Kind() const { return kind_; }
  // The library's result code, for printer failures.
  std::optional<int32_t> Code() const { return resultCode_; }
  // A write failed after the printer had entered user setting mode.
  bool MayBeInUserMode() const { return mayBeInUserMode_; }
  // What the command got done before it failed: `fields` go into the --json
  // document before "error", `text` is printed on stdout for people.
  Failure& WithResult(nlohmann::ordered_json fields, std::string text) {
    resultFields_ = std::move(fields);
    resultText_ = std::move(text);
    return *this;
  }
  // Members added to the --json error object, such as what the printer holds
  // where a write did not take.
  Failure& WithDetails(nlohmann::ordered_json details) {
    details_ = std::move(details);
    return *this;
  }
  // One member of the --json error object, beside those of WithDetails.
  Failure& WithDetail(const std::string& key, nlohmann::ordered_json value) {
    details_[key] = std::move(value);
    return *this;
  }
  // The command failed after a set command was (or may have been) sent, so
  // the printer may have changed: "mayHaveChanged" in the --json error.
  Failure& MayHaveChanged() { return WithDetail("mayHaveChanged", true); }
  const nlohmann::ordered_json& ResultFields() const { return resultFields_; }
  const std::string& ResultText() const { return resultText_; }
  const nlohmann::ordered_json& Details() const { return details_; }

  int ExitCode() const {
    if (kind_ == FailureKind::kInterrupted) return kExitInterrupted;
    return kind_ == FailureKind::kUsage || kind_ == FailureKind::kFile ? kExitUsage : kExitPrinter;
  }

 private:
  FailureKind kind_;
  std::optional<int32_t> resultCode_;
  bool mayBeInUserMode_;
  nlohmann::ordered_json resultFields_ = nlohmann::ordered_json::object();
  std::string resultText_;
  nlohmann::ordered_json details_ = nlohmann::ordered_json::object();
};

inline Failure UsageError(const std::string& message) {
  return Failure(FailureKind::kUsage, message);
}
inline Failure FileError(const std::string& message) {
  return Failure(FailureKind::kFile, message);
}

}  // namespace prncfg::cli
