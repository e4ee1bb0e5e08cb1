// Printer-control commands: short ESC, GS and FS sequences. The library
// itself sends only PRNCTRL_PREPARE, before every read and write of switches.
#pragma once

#include "commands/keyed_builder.h"

namespace prncfg {

constexpr uint32_t PRNCTRL_PREPARE = 20;
constexpr uint32_t PRNCTRL_KEY21 = 21;
constexpr uint32_t PRNCTRL_ESC_M_30 = 22;
constexpr uint32_t PRNCTRL_ESC_M_31 = 23;
constexpr uint32_t PRNCTRL_ESC_EXCL_00 = 24;
constexpr uint32_t PRNCTRL_ESC_EXCL_01 = 25;
constexpr uint32_t PRNCTRL_KEY26 = 26;
constexpr uint32_t PRNCTRL_KEY27 = 27;
constexpr uint32_t PRNCTRL_ESC_PERCENT_01 = 28;
constexpr uint32_t PRNCTRL_ESC_PERCENT_00 = 29;
constexpr uint32_t PRNCTRL_FS_PERIOD = 30;

class COrvPRNCtrl final : public CLumoCmdBase {
 public:
  // Keys 20 to 30 with their command lengths, closed by {0, 0}.
  static const KeyLengthEntry* const kLengthTable;

  BuildStatus BuildCommand(uint32_t key, uint8_t* buffer, uint32_t* length) const override;
};

}  // namespace prncfg
