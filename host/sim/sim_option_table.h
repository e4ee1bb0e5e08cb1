// The options a virtual printer is made with (its faults and its switch
// count), as one table: the sim: port reads them from its query
// (sim:?noack&chunk=3), prncfg-sim from its command line (--no-ack --chunk 3),
// and both help texts and docs/virtual-printer.md are written from the same
// rows, so that neither form has an option the other lacks.
#pragma once

#include <cstddef>
#include <string>

#include "sim/sim_options.h"

namespace prncfg::host {

struct SimOptionRow {
  const char* query;  // its name in a sim: query
  const char* flag;   // its prncfg-sim option, without the dashes
  // What its value is called in help texts ("N", "MS", "header|no-nul");
  // nullptr for an option that takes none.
  const char* value;
  // A number's bounds; both 0 for the others.
  long long low;
  long long high;
  // The values a word takes, '|'-separated as in `value`; nullptr for a number.
  const char* words;
  const char* help;  // what it does, for both forms
  // Stores the option: a number as given, a word as its index in `words`, 1
  // for an option without value.
  void (*store)(SimOptions& options, long long value);
  // For an option whose value is any text that is not empty (a model):
  // stores it; `store` is then unused.
  void (*storeText)(SimOptions& options, const std::string& value) = nullptr;
};

extern const SimOptionRow kSimOptionRows[];
extern const size_t kSimOptionRowCount;

// The row whose query name, or flag, is `name`; nullptr when none is.
const SimOptionRow* FindSimOption(const std::string& name);

// Stores `value` (`hasValue` false when the option was given without "=")
// into `options`. Returns empty on success, otherwise why not, as the end of
// a sentence that names the option ("takes a number from 1 to 65535, not
// 'x'").
std::string ApplySimOption(const SimOptionRow& row, const std::string& value, bool hasValue,
                           SimOptions& options);

// "silent, noack, ..., garble=header|no-nul, chunk=N, ..." (the query
// forms) for help texts and messages.
std::string SimQueryForms();

// The two tables of docs/virtual-printer.md, one line per row:
// "| `--chunk N` | help |" and "| `chunk=N` | help |".
std::string SimOptionsMarkdown(bool flags);

}  // namespace prncfg::host
