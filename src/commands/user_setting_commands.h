// GS ( E commands that enter and end user setting mode, and the
// customized-value requests (GS ( E, function 06, one value number each).
#pragma once

#include "commands/keyed_builder.h"

namespace prncfg {

constexpr uint32_t CUSTOM_ENTER_USER_SETTING = 40;
constexpr uint32_t CUSTOM_EXIT_USER_SETTING = 41;
constexpr uint32_t CUSTOM_KEY42 = 42;

class COrvCustumValue final : public CLumoCmdBase {
 public:
  // The 48 keys with their command lengths, closed by {0, 0}.
  static const KeyLengthEntry* const kLengthTable;

  BuildStatus BuildCommand(uint32_t key, uint8_t* buffer, uint32_t* length) const override;
};

// True when the printer's acknowledgement of user setting mode, 37 20 00,
// occurs anywhere in the first `count` bytes.
bool IsModeEnteredResponse(const uint8_t* bytes, int32_t count);

}  // namespace prncfg
