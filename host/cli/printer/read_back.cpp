// The read-back after a write, written once for switches and settings.
#include "cli/printer/read_back.h"

#include "cli/output/failure.h"

namespace prncfg::cli {

void ReadBack(const std::string& what, const std::function<void()>& read) {
  try {
    read();
  } catch (const Failure& failure) {
    if (failure.Kind() != FailureKind::kPrinter) throw;
    throw Failure(FailureKind::kReadBack,
                  "The write of " + what +
                      " was sent, but the printer's reply to the read-back could not be read, "
                      "so what it holds now is unknown: " +
                      failure.what() + " Read it again (prncfg read) to see what it holds.",
                  failure.Code(), failure.MayBeInUserMode())
        .MayHaveChanged();
  }
}

void RequireHeld(const std::vector<NotHeld>& notHeld, const std::string& lead,
                 const std::string& hint, std::optional<int32_t> code) {
  if (notHeld.empty()) return;
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  std::string text = lead;
  for (const NotHeld& item : notHeld) {
    entries.push_back(item.entry);
    text += item.sentence;
  }
  throw Failure(FailureKind::kPrinter, text + hint, code)
      .WithDetails({{"notWritten", entries}})
      .MayHaveChanged();
}

}  // namespace prncfg::cli
