// The most derived engine layer, the one Initialize creates: the sixteen
// printer options of PrinterSetting, read and written through the memory
// switches that hold them.
#pragma once

#include <prncfg.h>

#include "commands/memory_switch_builder.h"
#include "engine/memory_switch_engine.h"

namespace prncfg {

class CPrinterControlSettingEngine final : public CMemorySwitchEngine {
 public:
  using CMemorySwitchEngine::CMemorySwitchEngine;
  ~CPrinterControlSettingEngine() override;

  // Reads the switches that hold the selected members (in the order 1, 5, 6,
  // 8, one record each) and, only when every read succeeded, stores 0 or 1 in
  // each selected member. Nothing else of the record is written.
  ResultCode ReadPrinterSetting(PrinterSetting* setting) noexcept;

  // Writes the selected members in one set command; every bit that no
  // selected member reaches is sent as "leave unchanged". The record's
  // skipEnter and skipExit are passed on. The record is only read.
  ResultCode WritePrinterSetting(const PrinterSetting* setting) noexcept;

 private:
  // Kept with the engine; no operation builds through it.
  COrvMemorySwitch switchCommands;
};

}  // namespace prncfg
