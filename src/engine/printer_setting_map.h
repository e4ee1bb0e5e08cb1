// The option rows of the public table as the engine walks them: each row's
// switch group, and the compile-time checks that the rows fit the record.
#pragma once

#include <prncfg.h>
#include <prncfg_options.h>

#include <cstddef>
#include <cstdint>

namespace prncfg {

// The switches that hold options, in the order the printer sees them.
inline constexpr uint8_t kSettingSwitches[] = {1, 5, 6, 8};
inline constexpr std::size_t kSettingGroupCount = sizeof(kSettingSwitches);

// The index into kSettingSwitches of a switch that holds options;
// kSettingGroupCount for any other switch.
constexpr std::size_t SettingGroupOf(uint8_t switchNumber) {
  for (std::size_t g = 0; g < kSettingGroupCount; ++g) {
    if (kSettingSwitches[g] == switchNumber) return g;
  }
  return kSettingGroupCount;
}

// A group's mask is the union of its rows' selection bits.
constexpr uint32_t SettingGroupMask(std::size_t group) {
  uint32_t mask = 0;
  for (const PrncfgOption& option : kPrncfgOptions) {
    if (SettingGroupOf(option.switchNumber) == group) mask |= option.selectBit;
  }
  return mask;
}

inline constexpr uint32_t kSettingGroupMasks[kSettingGroupCount] = {
    SettingGroupMask(0), SettingGroupMask(1), SettingGroupMask(2), SettingGroupMask(3)};

// Every row names a switch bit and a 32-bit option member of the record, no
// two rows the same member or selection bit, and the rows come grouped in
// switch order.
constexpr bool RowsFitTheRecord() {
  std::size_t lastGroup = 0;
  for (std::size_t i = 0; i < PRNCFG_OPTION_COUNT; ++i) {
    const PrncfgOption& row = kPrncfgOptions[i];
    const std::size_t group = SettingGroupOf(row.switchNumber);
    if (group == kSettingGroupCount || group < lastGroup) return false;
    lastGroup = group;
    if (row.bit < 1 || row.bit > 8) return false;
    if (row.polarity != PRNCFG_POLARITY_DIRECT && row.polarity != PRNCFG_POLARITY_INVERTED) {
      return false;
    }
    if (row.offset % sizeof(uint32_t) != 0 ||
        row.offset + sizeof(uint32_t) > sizeof(PrinterSetting))
      return false;
    // selectMask and the two flag bytes with their filler are no options.
    if (row.offset >= offsetof(PrinterSetting, selectMask) &&
        row.offset < offsetof(PrinterSetting, switch5Bit1Inverted)) {
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (kPrncfgOptions[j].offset == row.offset) return false;
      if ((kPrncfgOptions[j].selectBit & row.selectBit) != 0) return false;
    }
  }
  return true;
}

static_assert(RowsFitTheRecord());
static_assert(sizeof(kPrncfgOptions) / sizeof(kPrncfgOptions[0]) == PRNCFG_OPTION_COUNT);
// The rows must agree with the constants the header gives hosts.
static_assert(kSettingGroupMasks[0] == PRNCFG_SWITCH1_GROUP);
static_assert(kSettingGroupMasks[1] == PRNCFG_SWITCH5_GROUP);
static_assert(kSettingGroupMasks[2] == PRNCFG_SWITCH6_GROUP);
static_assert(kSettingGroupMasks[3] == PRNCFG_SWITCH8_GROUP);
static_assert((kSettingGroupMasks[0] | kSettingGroupMasks[1] | kSettingGroupMasks[2] |
               kSettingGroupMasks[3]) == PRNCFG_SELECT_ALL);

}  // namespace prncfg
