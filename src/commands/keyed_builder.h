// The builder family: each builder turns a numeric key into one complete
// printer command, written into a buffer supplied by the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "commands/build_status.h"

namespace prncfg {

// One entry of a builder's key/length table. A key of 0 ends the table.
struct KeyLengthEntry {
  uint32_t key;
  uint32_t length;
};

class CLumoCmdBase {
 public:
  virtual ~CLumoCmdBase() = default;

  // Builds the command of `key` into `buffer`. `*length` holds the room on
  // input and, after success only, the number of bytes written. On failure
  // neither the buffer nor the length is changed.
  virtual BuildStatus BuildCommand(uint32_t key, uint8_t* buffer, uint32_t* length) const = 0;

  // The length of `key`'s command in `table` (a class's own table, never
  // null), or 0 when the table does not list the key. Key 0 always gives 0.
  virtual uint32_t LookupLength(uint32_t key, const KeyLengthEntry* table) const;

 protected:
  CLumoCmdBase() = default;
  CLumoCmdBase(const CLumoCmdBase&) = default;
  CLumoCmdBase& operator=(const CLumoCmdBase&) = default;

  // Writes key's command, `commandLength` bytes, into `out`; answers false and
  // writes nothing when the builder has no command for the key.
  using CommandWriter = bool (*)(uint32_t key, uint8_t* out);

  // The steps every keyed builder shares: arguments, then the room against the
  // table's length, then whether the key is known, then whether it has a
  // command. The room is tested before the command is chosen.
  BuildStatus BuildFromTable(uint32_t key, uint8_t* buffer, uint32_t* length,
                             const KeyLengthEntry* table, CommandWriter writer) const;
};

}  // namespace prncfg
