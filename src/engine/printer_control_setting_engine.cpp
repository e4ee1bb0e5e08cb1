// The sixteen printer options read and written through switches 1, 5, 6 and
// 8, walking the public option table.
#include "engine/printer_control_setting_engine.h"

#include <cstring>

#include "engine/printer_setting_map.h"
#include "platform/heap_block.h"

namespace prncfg {
namespace {

// The position of each group's record, or -1 for a group with no selected
// member; positions are consecutive in switch order.
struct Layout {
  int position[kSettingGroupCount];
  int count;
};

Layout LayoutFor(uint32_t selectMask) {
  Layout layout{};
  for (std::size_t g = 0; g < kSettingGroupCount; ++g) {
    layout.position[g] = (selectMask & kSettingGroupMasks[g]) != 0 ? layout.count++ : -1;
  }
  return layout;
}

MemorySwitchRecord* Records(const platform::HeapBlock& array) {
  return reinterpret_cast<MemorySwitchRecord*>(array.Data());
}

// The checks and the record array common to reading and writing: one record
// per selected group, in switch order, each numbered with its switch.
ResultCode Start(const PrinterSetting* setting, Layout& layout, platform::HeapBlock& array) {
  if (setting == nullptr || setting->selectMask == 0) return PRNCFG_ERR_PARAMETER;
  layout = LayoutFor(setting->selectMask);
  if (layout.count == 0) return PRNCFG_ERR_PARAMETER;
  array = platform::HeapBlock(sizeof(MemorySwitchRecord) * static_cast<std::size_t>(layout.count));
  if (!array) return PRNCFG_ERR_MEMORY;
  MemorySwitchRecord* records = Records(array);
  for (std::size_t g = 0; g < kSettingGroupCount; ++g) {
    if (layout.position[g] >= 0) records[layout.position[g]].number = kSettingSwitches[g];
  }
  return PRNCFG_OK;
}

// The same mapping serves both directions: a direct member equals its bit,
// an inverted one is its negation.
uint8_t Mapped(uint8_t polarity, bool value) {
  return (polarity == PRNCFG_POLARITY_DIRECT) == value ? 1 : 0;
}

// The bits of the record that holds `option`'s switch.
uint8_t* BitsOf(MemorySwitchRecord* records, const Layout& layout, const PrncfgOption& option) {
  return records[layout.position[SettingGroupOf(option.switchNumber)]].bits;
}

}  // namespace

CPrinterControlSettingEngine::~CPrinterControlSettingEngine() = default;

ResultCode CPrinterControlSettingEngine::ReadPrinterSetting(PrinterSetting* setting) noexcept {
  Layout layout;
  platform::HeapBlock array;
  ResultCode result = Start(setting, layout, array);
  if (result != PRNCFG_OK) return result;
  MemorySwitchRecord* records = Records(array);
  result = ReadMemorySwitches(layout.count, records);
  if (result != PRNCFG_OK) return result;

  const uint32_t mask = setting->selectMask;
  for (const PrncfgOption& option : kPrncfgOptions) {
    if ((mask & option.selectBit) == 0) continue;
    const bool bitSet = BitsOf(records, layout, option)[option.bit - 1] != 0;
    PrncfgSetOptionValue(setting, &option, Mapped(option.polarity, bitSet));
  }
  return PRNCFG_OK;
}

ResultCode CPrinterControlSettingEngine::WritePrinterSetting(
    const PrinterSetting* setting) noexcept {
  Layout layout;
  platform::HeapBlock array;
  const ResultCode result = Start(setting, layout, array);
  if (result != PRNCFG_OK) return result;
  MemorySwitchRecord* records = Records(array);
  for (int i = 0; i < layout.count; ++i) {
    std::memset(records[i].bits, PRNCFG_BIT_KEEP, sizeof(records[i].bits));
  }

  // Rows are in assignment order, so a later member overwrites a shared bit.
  const uint32_t mask = setting->selectMask;
  for (const PrncfgOption& option : kPrncfgOptions) {
    if ((mask & option.selectBit) == 0) continue;
    const bool on = PrncfgOptionValue(setting, &option) != 0;
    BitsOf(records, layout, option)[option.bit - 1] = Mapped(option.polarity, on);
  }
  return WriteMemorySwitches(layout.count, records, setting->skipEnter, setting->skipExit);
}

}  // namespace prncfg
