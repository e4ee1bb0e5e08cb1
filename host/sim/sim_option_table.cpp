// The table of the virtual printer's options and the one parser of their
// values that the sim: port and prncfg-sim share.
#include "sim/sim_option_table.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "files/model_file.h"
#include "sim/decimal.h"

namespace prncfg::host {
namespace {

// A line has no busy answer (the ports use no flow control), so over one the
// printer shows busy as what a full input buffer does to the host's bytes:
// they wait, for as long as the library would have paused.
constexpr const char* kBusyHelp =
    "the printer is busy for the host's first N writes: through sim: each answers busy "
    "(PRNCFG_PORT_BUSY) and takes nothing; prncfg-sim leaves what a client sends unread for N "
    "times 500 ms (the library's pause after a busy answer) after it connects";
constexpr const char* kBusyAfterEnterHelp =
    "the printer is busy for the host's first N writes after it acknowledged user setting mode, "
    "the set command's own write among them: through sim: each answers busy and takes nothing; "
    "prncfg-sim leaves what a client sends unread for N times 500 ms after the acknowledgement";

}  // namespace

const SimOptionRow kSimOptionRows[] = {
    {"silent", "silent", nullptr, 0, 0, nullptr, "fault: understand everything, answer nothing",
     [](SimOptions& o, long long) { o.faults.silent = true; }},
    {"noack", "no-ack", nullptr, 0, 0, nullptr,
     "fault: refuse the enter command (answer 37 22 00 and stay in normal mode)",
     [](SimOptions& o, long long) { o.faults.noAck = true; }},
    {"ignore-set", "ignore-set", nullptr, 0, 0, nullptr,
     "fault: acknowledge user setting mode, then change no switch on a set command (logged as "
     "set-ignored), so a write looks done and a read-back shows the old bits",
     [](SimOptions& o, long long) { o.faults.ignoreSet = true; }},
    {"garble", "garble", "header|no-nul", 0, 0, "header|no-nul",
     "fault: spoil switch replies: header starts them 37 3F instead of 37 21, no-nul leaves out "
     "their closing 00",
     [](SimOptions& o, long long word) {
       o.faults.garble = word == 0 ? GarbleMode::kHeader : GarbleMode::kNoNul;
     }},
    {"chunk", "chunk", "N", 1, 65535, nullptr,
     "fault: replies come in pieces of at most N bytes, each its own write (through sim:, one "
     "piece per port read)",
     [](SimOptions& o, long long n) { o.faults.chunk = static_cast<size_t>(n); }},
    {"chunk-gap-ms", "chunk-gap-ms", "MS", 0, 60000, nullptr,
     "pause of MS milliseconds between two pieces of a reply",
     [](SimOptions& o, long long n) { o.faults.chunkGapMs = static_cast<int>(n); }},
    {"baud", "baud", "N", 50, 4000000, nullptr,
     "pace reply bytes like a serial line at N baud (10 bits a character)",
     [](SimOptions& o, long long n) { o.faults.baud = static_cast<uint32_t>(n); }},
    {"busy", "busy", "N", 0, 1000000, nullptr, kBusyHelp,
     [](SimOptions& o, long long n) { o.faults.busyWrites = static_cast<int>(n); }},
    {"busy-after-enter", "busy-after-enter", "N", 0, 1000000, nullptr, kBusyAfterEnterHelp,
     [](SimOptions& o, long long n) { o.faults.busyWritesAfterEnter = static_cast<int>(n); }},
    {"switches", "switches", "N", 1, 255, nullptr,
     "keep switches 1 to N (default 8, or as many as the state file names)",
     [](SimOptions& o, long long n) { o.switches = static_cast<int>(n); }},
    {"model", "model", "MODEL", 0, 0, nullptr,
     "be a printer of this model (an id on the model search path, or a model file): a new "
     "state starts at the model's defaults (bits no field describes at 0), and the bits of a "
     "read-only field ignore the set command",
     nullptr, [](SimOptions& o, const std::string& model) { o.model = model; }},
};
const size_t kSimOptionRowCount = sizeof kSimOptionRows / sizeof kSimOptionRows[0];

const SimOptionRow* FindSimOption(const std::string& name) {
  for (const SimOptionRow& row : kSimOptionRows) {
    if (name == row.query || name == row.flag) return &row;
  }
  return nullptr;
}

std::string ApplySimOption(const SimOptionRow& row, const std::string& value, bool hasValue,
                           SimOptions& options) {
  if (row.storeText != nullptr) {
    // A value that can be neither is malformed, like a bad number, rather
    // than a model that is not found.
    if (!hasValue || !(files::IsModelId(value) || files::NamesModelFile(value))) {
      return "takes a model id (lowercase letters, digits, '.', '_' and '-') or a model file (a "
             "path with / or \\, or ending in .json)";
    }
    row.storeText(options, value);
    return "";
  }
  if (row.value == nullptr) {
    if (hasValue) return "takes no value";
    row.store(options, 1);
    return "";
  }
  if (row.words != nullptr) {
    std::string_view words(row.words);
    std::string listed;
    for (long long index = 0;; ++index) {
      const size_t bar = words.find('|');
      const std::string_view word = words.substr(0, bar);
      if (hasValue && value == word) {
        row.store(options, index);
        return "";
      }
      listed += (listed.empty()                  ? ""
                 : bar == std::string_view::npos ? " or "
                                                 : ", ") +
                std::string(word);
      if (bar == std::string_view::npos) break;
      words.remove_prefix(bar + 1);
    }
    return "takes " + listed + (hasValue ? ", not '" + value + "'" : "");
  }
  const auto parsed = ParseDecimal(value, row.low, row.high);
  const long long number = parsed.value_or(0);
  if (!hasValue || !parsed) {
    return "takes a number from " + std::to_string(row.low) + " to " + std::to_string(row.high) +
           (hasValue ? ", not '" + value + "'" : "");
  }
  row.store(options, number);
  return "";
}

std::string SimQueryForms() {
  std::string forms;
  for (const SimOptionRow& row : kSimOptionRows) {
    forms += (forms.empty() ? "" : ", ") + std::string(row.query) +
             (row.value != nullptr ? "=" + std::string(row.value) : "");
  }
  return forms;
}

std::string SimOptionsMarkdown(bool flags) {
  std::string text;
  for (const SimOptionRow& row : kSimOptionRows) {
    std::string name = flags ? std::string("--") + row.flag : std::string(row.query);
    if (row.value != nullptr) name += (flags ? " " : "=") + std::string(row.value);
    // A bar inside a table cell is escaped, code span or not.
    std::string cell;
    for (const char c : name) cell += c == '|' ? std::string("\\|") : std::string(1, c);
    text += "| `" + cell + "` | " + row.help + " |\n";
  }
  return text;
}

}  // namespace prncfg::host
