// The printer-control commands as constant bytes, among them the preparation
// command sent before every read and write.
#include "commands/printer_control_commands.h"

#include "commands/fixed_command.h"

namespace prncfg {
namespace {

// ESC S; GS T 00; ESC a 00; ESC ! 00: standard mode, default print area,
// left alignment and plain characters before switches are read or written.
constexpr uint8_t kPrepare[] = {0x1B, 0x53, 0x1D, 0x54, 0x00, 0x1B, 0x61, 0x00, 0x1B, 0x21, 0x00};
constexpr uint8_t kEscM30[] = {0x1B, 0x4D, 0x30};
constexpr uint8_t kEscM31[] = {0x1B, 0x4D, 0x31};
constexpr uint8_t kEscExcl00[] = {0x1B, 0x21, 0x00};
constexpr uint8_t kEscExcl01[] = {0x1B, 0x21, 0x01};
constexpr uint8_t kEscPercent01[] = {0x1B, 0x25, 0x01};
constexpr uint8_t kEscPercent00[] = {0x1B, 0x25, 0x00};
constexpr uint8_t kFsPeriod[] = {0x1C, 0x2E};

constexpr FixedCommand kCommands[] = {
    {PRNCTRL_PREPARE, sizeof kPrepare, kPrepare},
    {PRNCTRL_KEY21, 3, nullptr},
    {PRNCTRL_ESC_M_30, sizeof kEscM30, kEscM30},
    {PRNCTRL_ESC_M_31, sizeof kEscM31, kEscM31},
    {PRNCTRL_ESC_EXCL_00, sizeof kEscExcl00, kEscExcl00},
    {PRNCTRL_ESC_EXCL_01, sizeof kEscExcl01, kEscExcl01},
    {PRNCTRL_KEY26, 3, nullptr},
    {PRNCTRL_KEY27, 6, nullptr},
    {PRNCTRL_ESC_PERCENT_01, sizeof kEscPercent01, kEscPercent01},
    {PRNCTRL_ESC_PERCENT_00, sizeof kEscPercent00, kEscPercent00},
    {PRNCTRL_FS_PERIOD, sizeof kFsPeriod, kFsPeriod},
};

constexpr auto kTable = LengthTableOf(kCommands);

bool WriteCommand(uint32_t key, uint8_t* out) { return WriteFixedCommand(kCommands, key, out); }

}  // namespace

const KeyLengthEntry* const COrvPRNCtrl::kLengthTable = kTable.data();

BuildStatus COrvPRNCtrl::BuildCommand(uint32_t key, uint8_t* buffer, uint32_t* length) const {
  return BuildFromTable(key, buffer, length, kLengthTable, WriteCommand);
}

}  // namespace prncfg
