// The list of printers that `prncfg apply --ports FILE` works through: one
// printer a line, `URI` or `NAME<TAB>URI`, blank lines and `#` comments
// skipped, read whole and checked before any port is opened.
#pragma once

#include <string>
#include <vector>

#include "cli/files/user_file.h"

namespace prncfg::cli {

constexpr const char* kPrinterListKind = "printer list";

struct ListedPrinter {
  std::string name;  // the URI when the line names none
  std::string uri;
  int line = 0;  // counted from 1
};

// The printers of `content` in the file's order. Throws a file Failure (exit
// status 2) naming the file and the line for a malformed URI, a line with
// more than one tab, an empty name or URI, a name or a port given twice (two
// workers on one printer would each report the other's change), or a file
// that lists no printer at all.
std::vector<ListedPrinter> ParsePrinterList(const UserFile& file, const std::string& content);

}  // namespace prncfg::cli
