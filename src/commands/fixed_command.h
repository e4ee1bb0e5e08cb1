// Builders whose commands are constant bytes describe each key once, as a
// FixedCommand; their key/length tables are derived from those rows at
// compile time, so a key's length is written in one place only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "commands/keyed_builder.h"

namespace prncfg {

struct FixedCommand {
  uint32_t key;
  uint32_t length;
  const uint8_t* bytes;  // null: the key has a length but no command
};

// The key/length table of `rows`, closed by the {0, 0} entry.
template <std::size_t N>
constexpr std::array<KeyLengthEntry, N + 1> LengthTableOf(const FixedCommand (&rows)[N]) {
  std::array<KeyLengthEntry, N + 1> table{};
  for (std::size_t i = 0; i < N; ++i) table[i] = {rows[i].key, rows[i].length};
  return table;
}

// Writes the bytes of `key`'s row into `out`; false when there is no row with
// bytes for the key.
template <std::size_t N>
bool WriteFixedCommand(const FixedCommand (&rows)[N], uint32_t key, uint8_t* out) {
  for (const FixedCommand& row : rows) {
    if (row.key != key) continue;
    if (row.bytes == nullptr) return false;
    std::memcpy(out, row.bytes, row.length);
    return true;
  }
  return false;
}

}  // namespace prncfg
