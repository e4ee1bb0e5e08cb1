// The steps every keyed builder shares: the length lookup in a key/length
// table and the checks made before a command is written.
#include "commands/keyed_builder.h"

namespace prncfg {

uint32_t CLumoCmdBase::LookupLength(uint32_t key, const KeyLengthEntry* table) const {
  if (key == 0) return 0;
  for (const KeyLengthEntry* entry = table; entry->key != 0; ++entry) {
    if (entry->key == key) return entry->length;
  }
  return 0;
}

BuildStatus CLumoCmdBase::BuildFromTable(uint32_t key, uint8_t* buffer, uint32_t* length,
                                         const KeyLengthEntry* table, CommandWriter writer) const {
  if (key == 0 || buffer == nullptr || length == nullptr) return BUILD_BAD_ARGUMENT;
  const uint32_t commandLength = LookupLength(key, table);
  if (commandLength > *length) return BUILD_BUFFER_TOO_SMALL;
  if (commandLength == 0) return BUILD_UNSUPPORTED;
  if (!writer(key, buffer)) return BUILD_UNSUPPORTED;
  *length = commandLength;
  return BUILD_OK;
}

}  // namespace prncfg
