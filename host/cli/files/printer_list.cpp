// Reading the printer list of `apply --ports`.
#include "cli/files/printer_list.h"

#include <map>

#include "cli/output/failure.h"
#include "ports/connection.h"
#include "ports/uri.h"

namespace prncfg::cli {
namespace {

std::string Trimmed(const std::string& text, const char* blanks = " \t") {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool HasControlCharacter(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::vector<ListedPrinter> ParsePrinterList(const UserFile& file, const std::string& content) {
  std::vector<ListedPrinter> printers;
  std::map<std::string, int> names;
  std::map<std::string, int> uris;
  int number = 0;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    ++number;
    // A list written on Windows ends its lines in CRLF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trimmed(line).empty() || Trimmed(line)[0] == '#') continue;
    // Spaces only: a tab at either end still parts a name from a URI.
    const std::string trimmed = Trimmed(line, " ");

    const std::string where = file.Named() + ", line " + std::to_string(number) + ": ";
    ListedPrinter printer;
    printer.line = number;
    const size_t tab = trimmed.find('\t');
    if (tab == std::string::npos) {
      printer.uri = trimmed;
    } else {
      if (trimmed.find('\t', tab + 1) != std::string::npos) {
        throw FileError(where + "a line is URI or NAME<TAB>URI, with one tab at most.");
      }
      printer.name = Trimmed(trimmed.substr(0, tab));
      printer.uri = Trimmed(trimmed.substr(tab + 1));
    }
    if (printer.uri.empty()) throw FileError(where + "the name is not followed by a port URI.");
    if (printer.name.empty()) printer.name = printer.uri;
    if (HasControlCharacter(printer.name)) {
      throw FileError(where + "the name holds a control character.");
    }
    try {
      host::ParsePortUri(printer.uri);
    } catch (const host::ConnectionError& error) {
      throw FileError(where + error.what());
    }
    if (const auto seen = names.find(printer.name); seen != names.end()) {
      throw FileError(where + "the name '" + printer.name + "' is already on line " +
                      std::to_string(seen->second) + "; each printer needs a name of its own.");
    }
    if (const auto seen = uris.find(printer.uri); seen != uris.end()) {
      throw FileError(where + "the port " + printer.uri + " is already on line " +
                      std::to_string(seen->second) + "; a printer is listed once.");
    }
    names[printer.name] = number;
    uris[printer.uri] = number;
    printers.push_back(printer);
  }
  if (printers.empty()) throw FileError(file.Named() + " lists no printer.");
  return printers;
}

}  // namespace prncfg::cli
