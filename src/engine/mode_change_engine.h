// User setting mode: the printer takes the switch set command only inside
// it. The engine keeps no record of the printer's mode.
#pragma once

#include "engine/base_engine.h"

namespace prncfg {

class COrvCustumValue;

class CModeChangeEngine : public CBaseEngine {
 public:
  using CBaseEngine::CBaseEngine;

  // Builds the command of `key` with `builder` and sends it whole. No reply
  // is read.
  ResultCode SendCustomValueCommand(const COrvCustumValue* builder, uint32_t key) noexcept;

  // Sends the enter command and awaits the acknowledgement 37 20 00;
  // PRNCFG_ERR_PRINTER (-50) when the reply lacks it.
  ResultCode EnterUserSettingMode(const COrvCustumValue* builder) noexcept;

  // Sends the end command; the printer sends no reply to it.
  ResultCode ExitUserSettingMode(const COrvCustumValue* builder) noexcept;
};

}  // namespace prncfg
