// The key/length table of the memory-switch commands. The commands
// themselves take a switch number or a list of records, so they are made by
// the encoders of memory_switch_codec.h; this builder's BuildCommand builds
// nothing.
#pragma once

#include "commands/keyed_builder.h"

namespace prncfg {

constexpr uint32_t MSW_TRANSMIT = 220;    // the whole switch-transmit request
constexpr uint32_t MSW_SET_HEADER = 221;  // the set command's header, before the records

class COrvMemorySwitch final : public CLumoCmdBase {
 public:
  static const KeyLengthEntry* const kLengthTable;

  // Always BUILD_UNSUPPORTED, whatever the arguments.
  BuildStatus BuildCommand(uint32_t key, uint8_t* buffer, uint32_t* length) const override;
};

// The length of a memory-switch command, looked up in COrvMemorySwitch's
// table; 0 for a key it does not list.
uint32_t SwitchCommandLength(uint32_t key);

}  // namespace prncfg
