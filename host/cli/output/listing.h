// Words joined as a sentence lists them: "a", "a and b", "a, b and c".
#pragma once

#include <string>
#include <vector>

namespace prncfg::cli {

// `last` joins the last two words: " and ", or " or " for choices.
inline std::string Listed(const std::vector<std::string>& words, const char* last = " and ") {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last : ", ";
    text += words[i];
  }
  return text;
}

}  // namespace prncfg::cli
