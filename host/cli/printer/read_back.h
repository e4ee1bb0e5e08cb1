// The read-back after a write, for switches and settings alike: what was
// sent is read again and compared, and a printer that does not hold it, or
// whose answer cannot be read, ends the command with a Failure that says so.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace prncfg::cli {

// One thing the printer does not hold as it was sent: its entry of the
// --json error's "notWritten" list and the sentence that says it.
struct NotHeld {
  nlohmann::ordered_json entry;
  std::string sentence;  // " Switch 5 holds 00000000 where 00000100 was sent."
};

// Runs `read` (a Session call) after a write of `what` ("switch 5", "the
// settings"). A printer Failure of the read (a reply that cannot be read) is
// thrown again as a read-back Failure: the write was sent, so what the
// printer holds is unknown. Other Failures pass as they are.
void ReadBack(const std::string& what, const std::function<void()>& read);

// Throws a printer Failure when anything is in `notHeld`: `lead`, every
// sentence, then `hint`, with "notWritten" listing the entries.
// `code` is the library's result of a read-back that stopped part way.
void RequireHeld(const std::vector<NotHeld>& notHeld, const std::string& lead,
                 const std::string& hint = "", std::optional<int32_t> code = std::nullopt);

}  // namespace prncfg::cli
