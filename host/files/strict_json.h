// JSON as our files hold it: one document in UTF-8 text and nothing after
// it, every key once per object. Every file the host side reads (backups,
// profiles, the virtual printer's state) is parsed here, so that a flaw is
// refused the same way everywhere and never silently read around.
#pragma once

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace prncfg::host::files {

// Parses `content` into `document`. Returns "" when it is a valid document;
// otherwise why not, as words that follow "The file F ": "is not a JSON
// file." (bytes no text holds, NUL among them), "is not valid JSON at line 2,
// column 12: unexpected '1'.", "holds a number too large to read.", or
// "gives the key \"bits\" twice in one object." (JSON readers differ in which
// one wins, so neither does here). The document is a nlohmann::json, whose
// objects are sorted maps: a file of many keys costs their count times its
// logarithm, never its square.
// `widest`, when given, receives the most keys any one object holds, so that
// a format whose objects are small can refuse a file before it reads it in an
// order-keeping structure (whose cost grows with the square of an object's
// keys).
std::string ParseStrictJson(const std::string& content, nlohmann::json& document,
                            size_t* widest = nullptr);

// Whether `key` is one of the keys a format knows, and those keys as the
// list a refusal names ("format, version, switches").
template <size_t N>
bool IsOneOf(const std::string& key, const char* const (&known)[N]) {
  return std::find(std::begin(known), std::end(known), key) != std::end(known);
}

template <size_t N>
std::string KnownList(const char* const (&known)[N]) {
  std::string text;
  for (size_t i = 0; i < N; ++i) text += std::string(i == 0 ? "" : ", ") + known[i];
  return text;
}

}  // namespace prncfg::host::files
