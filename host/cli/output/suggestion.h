// "Did you mean ...?": the nearest of some known words to a word typed, for
// command names, subcommand words and option names alike.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace prncfg::cli {

inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits (insert, delete, change, ignoring case) from a to b.
inline size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A near miss (a letter or two off) is most likely a typing slip.
constexpr size_t kMaxSuggestionDistance = 2;

// The known word nearest to `word`, the first of equals; empty when none is
// within kMaxSuggestionDistance.
inline std::string Nearest(std::string_view word, const std::vector<std::string>& known) {
  std::string nearest;
  size_t best = kMaxSuggestionDistance + 1;
  for (const std::string& candidate : known) {
    const size_t distance = EditDistance(word, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

}  // namespace prncfg::cli
