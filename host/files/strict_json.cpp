// The strict JSON reader of every file: text bytes only, nothing after the
// document, no key twice in one object, and the JSON library's exceptions
// turned into our own words.
#include "files/strict_json.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace prncfg::host::files {
namespace {

using nlohmann::json;

// Bytes no text file holds. The JSON library ends its input at a NUL, so a
// file with one would otherwise read as the document before it.
bool LooksBinary(const std::string& content) {
  return std::any_of(content.begin(), content.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
  });
}

std::string WhereItStopped(const std::string& content, size_t byte) {
  // byte counts from 1 and points at the character that stopped the parser.
  const size_t at = std::min(byte == 0 ? 0 : byte - 1, content.size());
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < at; ++i) {
    column = content[i] == '\n' ? 1 : column + 1;
    if (content[i] == '\n') ++line;
  }
  const std::string why = at >= content.size() ? "the file ends before the JSON does"
                                               : "unexpected '" + std::string(1, content[at]) + "'";
  return "is not valid JSON at line " + std::to_string(line) + ", column " +
         std::to_string(column) + ": " + why + ".";
}

}  // namespace

std::string ParseStrictJson(const std::string& content, json& document, size_t* widest) {
  if (LooksBinary(content)) return "is not a JSON file.";
  // The keys of each object open at the moment (arrays hold a set too, left
  // empty, so that the stack follows the nesting); a hash set keeps the
  // check linear in the keys.
  std::vector<std::unordered_set<std::string>> open;
  std::string duplicate;
  size_t most = 0;
  const auto callback = [&](int, json::parse_event_t event, json& parsed) {
    using Event = json::parse_event_t;
    if (event == Event::object_start || event == Event::array_start) open.emplace_back();
    if ((event == Event::object_end || event == Event::array_end) && !open.empty()) {
      open.pop_back();
    }
    if (event == Event::key && !open.empty() && duplicate.empty() &&
        !open.back().insert(parsed.get<std::string>()).second) {
      duplicate = parsed.get<std::string>();
    }
    if (event == Event::key && !open.empty()) most = std::max(most, open.back().size());
    return true;
  };
  try {
    document = json::parse(content, callback);
  } catch (const json::parse_error& error) {
    return WhereItStopped(content, error.byte);
  } catch (const json::out_of_range&) {
    return "holds a number too large to read.";
  } catch (const json::exception&) {
    return "is not valid JSON.";
  }
  if (widest != nullptr) *widest = most;
  if (!duplicate.empty()) return "gives the key \"" + duplicate + "\" twice in one object.";
  return "";
}

}  // namespace prncfg::host::files
