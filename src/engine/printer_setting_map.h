// How the sixteen option members of PrinterSetting lie on memory switches 1,
// 5, 6 and 8. One row per member; reading and writing both walk the rows in
// order, which is also the order in which a shared bit is settled on writing.
#pragma once

#include <prncfg.h>

#include <cstddef>
#include <cstdint>

namespace prncfg {

enum class Polarity : uint8_t {
  kDirect,    // the member equals the bit
  kInverted,  // the member is the negation of the bit
};

struct SettingMember {
  uint32_t PrinterSetting::*member;
  uint32_t selectBit;
  uint8_t group;  // index into kSettingSwitches
  uint8_t bit;    // 1 to 8
  Polarity polarity;
};

// The switches that hold members, in the order the printer sees them.
inline constexpr uint8_t kSettingSwitches[] = {1, 5, 6, 8};
inline constexpr std::size_t kSettingGroupCount = sizeof(kSettingSwitches);

// Grouped by switch in kSettingSwitches order; within a switch in assignment
// order, so that of two members sharing a bit the later one settles it.
inline constexpr SettingMember kSettingMembers[] = {
    {&PrinterSetting::switch1Bit1, PRNCFG_SELECT_SWITCH1_BIT1, 0, 1, Polarity::kDirect},
    {&PrinterSetting::switch1Bit5, PRNCFG_SELECT_SWITCH1_BIT5, 0, 5, Polarity::kDirect},
    {&PrinterSetting::switch5Bit1Inverted, PRNCFG_SELECT_SWITCH5_BIT1_INVERTED, 1, 1,
     Polarity::kInverted},
    {&PrinterSetting::switch5Bit3, PRNCFG_SELECT_SWITCH5_BIT3, 1, 3, Polarity::kDirect},
    {&PrinterSetting::switch5Bit4, PRNCFG_SELECT_SWITCH5_BIT4, 1, 4, Polarity::kDirect},
    {&PrinterSetting::switch6Bit1, PRNCFG_SELECT_SWITCH6_BIT1, 2, 1, Polarity::kDirect},
    {&PrinterSetting::switch6Bit1Alt, PRNCFG_SELECT_SWITCH6_BIT1_ALT, 2, 1, Polarity::kDirect},
    {&PrinterSetting::switch8Bit3, PRNCFG_SELECT_SWITCH8_BIT3, 3, 3, Polarity::kDirect},
    {&PrinterSetting::switch8Bit8Inverted, PRNCFG_SELECT_SWITCH8_BIT8_INVERTED, 3, 8,
     Polarity::kInverted},
    {&PrinterSetting::switch8Bit1Inverted, PRNCFG_SELECT_SWITCH8_BIT1_INVERTED, 3, 1,
     Polarity::kInverted},
    {&PrinterSetting::switch8Bit8, PRNCFG_SELECT_SWITCH8_BIT8, 3, 8, Polarity::kDirect},
    {&PrinterSetting::switch8Bit1, PRNCFG_SELECT_SWITCH8_BIT1, 3, 1, Polarity::kDirect},
    {&PrinterSetting::switch8Bit2, PRNCFG_SELECT_SWITCH8_BIT2, 3, 2, Polarity::kDirect},
    {&PrinterSetting::switch8Bit4, PRNCFG_SELECT_SWITCH8_BIT4, 3, 4, Polarity::kDirect},
    {&PrinterSetting::switch8Bit5, PRNCFG_SELECT_SWITCH8_BIT5, 3, 5, Polarity::kDirect},
    {&PrinterSetting::switch8Bit6Inverted, PRNCFG_SELECT_SWITCH8_BIT6_INVERTED, 3, 6,
     Polarity::kInverted},
};

// A group's mask is the union of its members' selection bits.
constexpr uint32_t SettingGroupMask(std::size_t group) {
  uint32_t mask = 0;
  for (const SettingMember& m : kSettingMembers) {
    if (m.group == group) mask |= m.selectBit;
  }
  return mask;
}

inline constexpr uint32_t kSettingGroupMasks[kSettingGroupCount] = {
    SettingGroupMask(0), SettingGroupMask(1), SettingGroupMask(2), SettingGroupMask(3)};

// The rows must agree with the constants the header gives hosts.
static_assert(kSettingGroupMasks[0] == PRNCFG_SWITCH1_GROUP);
static_assert(kSettingGroupMasks[1] == PRNCFG_SWITCH5_GROUP);
static_assert(kSettingGroupMasks[2] == PRNCFG_SWITCH6_GROUP);
static_assert(kSettingGroupMasks[3] == PRNCFG_SWITCH8_GROUP);
static_assert((kSettingGroupMasks[0] | kSettingGroupMasks[1] | kSettingGroupMasks[2] |
               kSettingGroupMasks[3]) == PRNCFG_SELECT_ALL);

}  // namespace prncfg
