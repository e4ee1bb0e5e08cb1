// The sixteen option members of PrinterSetting with their selection bit, switch,
// bit and polarity: the one list every test that walks the members uses.
#pragma once

#include <prncfg.h>

#include <cstdint>

namespace prncfg::test {

struct SettingMember {
  uint32_t PrinterSetting::*field;
  uint32_t select;
  uint8_t switchNumber;
  uint8_t bit;
  bool inverted;
};

// The sixteen option members of PrinterSetting, written down for the tests
// apart from the library's own table. Grouped by switch in the order 1, 5, 6, 8, and within a
// switch in the order in which a write assigns them: of two members on one bit, the later wins.
inline constexpr SettingMember kSettingMembers[] = {
    {&PrinterSetting::switch1Bit1, PRNCFG_SELECT_SWITCH1_BIT1, 1, 1, false},
    {&PrinterSetting::switch1Bit5, PRNCFG_SELECT_SWITCH1_BIT5, 1, 5, false},
    {&PrinterSetting::switch5Bit1Inverted, PRNCFG_SELECT_SWITCH5_BIT1_INVERTED, 5, 1, true},
    {&PrinterSetting::switch5Bit3, PRNCFG_SELECT_SWITCH5_BIT3, 5, 3, false},
    {&PrinterSetting::switch5Bit4, PRNCFG_SELECT_SWITCH5_BIT4, 5, 4, false},
    {&PrinterSetting::switch6Bit1, PRNCFG_SELECT_SWITCH6_BIT1, 6, 1, false},
    {&PrinterSetting::switch6Bit1Alt, PRNCFG_SELECT_SWITCH6_BIT1_ALT, 6, 1, false},
    {&PrinterSetting::switch8Bit3, PRNCFG_SELECT_SWITCH8_BIT3, 8, 3, false},
    {&PrinterSetting::switch8Bit8Inverted, PRNCFG_SELECT_SWITCH8_BIT8_INVERTED, 8, 8, true},
    {&PrinterSetting::switch8Bit1Inverted, PRNCFG_SELECT_SWITCH8_BIT1_INVERTED, 8, 1, true},
    {&PrinterSetting::switch8Bit8, PRNCFG_SELECT_SWITCH8_BIT8, 8, 8, false},
    {&PrinterSetting::switch8Bit1, PRNCFG_SELECT_SWITCH8_BIT1, 8, 1, false},
    {&PrinterSetting::switch8Bit2, PRNCFG_SELECT_SWITCH8_BIT2, 8, 2, false},
    {&PrinterSetting::switch8Bit4, PRNCFG_SELECT_SWITCH8_BIT4, 8, 4, false},
    {&PrinterSetting::switch8Bit5, PRNCFG_SELECT_SWITCH8_BIT5, 8, 5, false},
    {&PrinterSetting::switch8Bit6Inverted, PRNCFG_SELECT_SWITCH8_BIT6_INVERTED, 8, 6, true},
};

}  // namespace prncfg::test
