// The engine layer that reads and writes memory switches, above user setting
// mode and below the printer settings.
#pragma once

#include "engine/mode_change_engine.h"

namespace prncfg {

class CMemorySwitchEngine : public CModeChangeEngine {
 public:
  using CModeChangeEngine::CModeChangeEngine;

  // Reads every record's switch, one request and one reply each, in array
  // order, after one preparation command. Reports 0, then (100 * i) / count
  // after record i, then 100. Records before a failing one keep their new
  // values; the others are untouched.
  ResultCode ReadMemorySwitches(int32_t count, MemorySwitchRecord* records) noexcept;

  // Writes every record in one set command between the commands that enter
  // and end user setting mode (either can be skipped; any non-zero flag is
  // true). The set command is built whole before any traffic. Reports 0, 20,
  // 40, 60, 80, 100. The records are only read.
  ResultCode WriteMemorySwitches(int32_t count, const MemorySwitchRecord* records,
                                 uint8_t skipEnter, uint8_t skipExit) noexcept;
};

}  // namespace prncfg
