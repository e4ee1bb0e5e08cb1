// The key/length table of the memory-switch commands and the lookup the
// encoders and operations size their buffers with.
#include "commands/memory_switch_builder.h"

namespace prncfg {
namespace {

constexpr KeyLengthEntry kTable[] = {{MSW_TRANSMIT, 7}, {MSW_SET_HEADER, 6}, {0, 0}};

}  // namespace

const KeyLengthEntry* const COrvMemorySwitch::kLengthTable = kTable;

uint32_t SwitchCommandLength(uint32_t key) {
  return COrvMemorySwitch().LookupLength(key, COrvMemorySwitch::kLengthTable);
}

BuildStatus COrvMemorySwitch::BuildCommand(uint32_t, uint8_t*, uint32_t*) const {
  return BUILD_UNSUPPORTED;
}

}  // namespace prncfg
