// Entering user setting mode with its acknowledgement, and ending it; the
// customized-value commands go out through the same path.
#include "engine/mode_change_engine.h"

#include "commands/user_setting_commands.h"
#include "engine/status_translation.h"

namespace prncfg {

ResultCode CModeChangeEngine::SendCustomValueCommand(const COrvCustumValue* builder,
                                                     uint32_t key) noexcept {
  if (builder == nullptr) return PRNCFG_ERR_ARGUMENT;
  return SendBuiltCommand(*builder, key, COrvCustumValue::kLengthTable);
}

ResultCode CModeChangeEngine::EnterUserSettingMode(const COrvCustumValue* builder) noexcept {
  if (builder == nullptr) return PRNCFG_ERR_ARGUMENT;
  ResultCode result = SendCustomValueCommand(builder, CUSTOM_ENTER_USER_SETTING);
  if (result != PRNCFG_OK) return result;
  result = ReceiveResponse();
  if (result != PRNCFG_OK) return result;
  // A successful reception always holds bytes; a missing reply all the same
  // counts as no acknowledgement rather than a scan of nothing.
  if (Response() == nullptr) return PRNCFG_ERR_PRINTER;
  const bool acknowledged =
      IsModeEnteredResponse(Response(), static_cast<int32_t>(ResponseLength()));
  return acknowledged ? PRNCFG_OK : PRNCFG_ERR_PRINTER;
}

ResultCode CModeChangeEngine::ExitUserSettingMode(const COrvCustumValue* builder) noexcept {
  if (builder == nullptr) return PRNCFG_ERR_ARGUMENT;
  return SendCustomValueCommand(builder, CUSTOM_EXIT_USER_SETTING);
}

}  // namespace prncfg
